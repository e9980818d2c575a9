#include "tests/support/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

namespace kestrel::test {

void write_archive(const std::filesystem::path& path, const std::string& format,
                   const std::string& options, const std::vector<ArchivedFile>& files,
                   const std::string& passphrase) {
    struct archive* writer = archive_write_new();
    ASSERT_EQ(archive_write_set_format_by_name(writer, format.c_str()), ARCHIVE_OK);
    ASSERT_EQ(archive_write_set_options(writer, options.c_str()), ARCHIVE_OK)
        << archive_error_string(writer);
    if (!passphrase.empty())
        ASSERT_EQ(archive_write_set_passphrase(writer, passphrase.c_str()), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(writer, path.string().c_str()), ARCHIVE_OK);
    for (const ArchivedFile& file : files) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, file.name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(file.bytes.size()));
        ASSERT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << archive_error_string(writer);
        ASSERT_EQ(archive_write_data(writer, file.bytes.data(), file.bytes.size()),
                  static_cast<la_ssize_t>(file.bytes.size()));
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(writer), ARCHIVE_OK) << archive_error_string(writer);
    archive_write_free(writer);
}

}  // namespace kestrel::test
