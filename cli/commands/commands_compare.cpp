/*
 * Compares two image files and tells whether they are the same, with each file's size and hashes
 * and a diagnosis of the differences. One call does the reading and comparing; the rest turns its
 * result into the JSON report and, unless JSON was asked for, text lines. Both come before the
 * verdict, so a run that fails because the images differ still shows the details.
 */
#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "cli/output/diagnosis_output.h"
#include "cli/output/report_values.h"
#include "operations/library/compare_images.h"

namespace kestrel::cli {
namespace {

nlohmann::json file_json(const std::string& path, const ComparedFile& file) {
    return {
        {"path", path},           {"size", file.size},        {"crc32", hex32(file.hashes.crc32)},
        {"md5", file.hashes.md5}, {"sha1", file.hashes.sha1}, {"sha256", file.hashes.sha256}};
}

std::vector<std::string> file_lines(const char* name, const std::string& path,
                                    const ComparedFile& file) {
    return {std::string(name) + ": " + path + ", " + std::to_string(file.size) + " bytes",
            "  CRC-32: " + hex32(file.hashes.crc32), "  SHA-1: " + file.hashes.sha1};
}

}  // namespace

int run_compare(const CommandLine& line, const CommandIo& io) {
    // `image_files` must hold two paths by now.
    const std::string& first = line.image_files[0];
    const std::string& second = line.image_files[1];
    const Comparison comparison = compare_image_files(first, second, line.image_console);
    nlohmann::json report = {{"command", "compare"}, {"console", console_name(comparison.console)}};
    // `unreadable` holds the index of the file that failed, 0 for the first. The run ends here,
    // before hashes or a diagnosis are reported.
    if (comparison.unreadable) {
        const std::string& path = *comparison.unreadable == 0 ? first : second;
        return io.fail(report, kFailed,
                       "cannot compare " + path + ": " + file_failure_text(comparison.failure));
    }
    const Diagnosis& diagnosis = comparison.diagnosis;
    const bool same_size = comparison.first.size == comparison.second.size;
    // When sizes differ, the diagnosis covers the compared beginning alone. A file that is the
    // other cut short can thus have no differing bytes, so the sizes must agree as well.
    const bool same = same_size && diagnosis.differing_bytes == 0;
    report["files"] = {file_json(first, comparison.first), file_json(second, comparison.second)};
    report["same"] = same;
    report["compared_bytes"] = diagnosis.size;
    report["diagnosis"] = diagnosis_json(diagnosis);
    if (!io.json) {
        io.print_lines(file_lines("A", first, comparison.first));
        io.print_lines(file_lines("B", second, comparison.second));
        if (!same_size)
            io.print_lines(
                {"Sizes differ: the first " + std::to_string(diagnosis.size) + " bytes compared"});
        io.print_lines(diagnosis_lines(diagnosis));
    }
    if (same)
        return io.succeed(report);
    return io.fail(report, kFailed, same_size ? "the images differ" : "the images differ in size");
}

}  // namespace kestrel::cli
