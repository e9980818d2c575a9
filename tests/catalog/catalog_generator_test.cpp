// The catalogue generator run as the build runs it: bad data files fail with "<file>:<line>:"
// messages and leave no table behind; good ones, Windows-edited ones included, give an
// ASCII-only table source.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exit_code;
    std::string output;  // stdout and stderr together
};

RunResult run_generator(const std::string& kind, const fs::path& data, const fs::path& table) {
    const std::string command = "'" KESTREL_CATALOG_GEN "' " + kind + " '" + data.string() + "' '" +
                                table.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "popen failed"};
    }
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class GeneratorRun : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kestrel-catalog-gen-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        table_ = folder_ / "table.cpp";
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    fs::path table_;
};

struct BadFile {
    const char* kind;
    const char* file;
    std::vector<std::string> errors;  // each printed as "<file>:<error>"
};

void PrintTo(const BadFile& bad, std::ostream* out) {
    *out << bad.file;
}

class BadDataFile : public GeneratorRun, public testing::WithParamInterface<BadFile> {};

TEST_P(BadDataFile, FailsNamingFileAndLineAndWritesNoTable) {
    const BadFile& bad = GetParam();
    const fs::path data = fs::path(KESTREL_GENERATOR_INPUTS) / bad.file;
    ASSERT_TRUE(fs::exists(data)) << data;

    const RunResult result = run_generator(bad.kind, data, table_);

    std::string expected;
    for (const std::string& error : bad.errors) {
        expected += data.string() + ":" + error + "\n";
    }
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, expected);
    EXPECT_FALSE(fs::exists(table_));
}

INSTANTIATE_TEST_SUITE_P(
    MdData, BadDataFile,
    testing::Values(
        BadFile{"md",
                "md_unencodable.tsv",
                {"3: alt_title \"Game \xF0\x9F\x8E\xAE Pad\" cannot be encoded in GBK"}},
        BadFile{"md", "md_invalid_utf8.tsv", {"2: title is not valid UTF-8"}},
        BadFile{"md", "md_wrong_field_count.tsv", {"4: expected 6 tab-separated fields, found 5"}},
        BadFile{"md", "md_empty_title.tsv", {"2: title is empty"}},
        // Every bad row is reported, not only the first.
        BadFile{"md",
                "md_bad_numbers.tsv",
                {"2: size \"512K\" is not a decimal number below 2^32",
                 "3: key_crc \"ac8c113e\" is not 0x followed by 1 to 8 hex digits",
                 "4: key_crc \"0x1ac8c113e\" is not 0x followed by 1 to 8 hex digits"}},
        BadFile{"md", "md_no_rows.tsv", {"2: the file holds no rows"}}));

INSTANTIATE_TEST_SUITE_P(
    SmsData, BadDataFile,
    testing::Values(
        BadFile{"sms",
                "sms_duplicate_name.tsv",
                {"4: duplicate name \"Teddy Boy Blues (Japan)\", first on line 2"}},
        BadFile{
            "sms", "sms_wrong_field_count.tsv", {"2: expected 4 tab-separated fields, found 3"}},
        BadFile{"sms",
                "sms_non_ascii_name.tsv",
                {"2: name \"Pok\xC3\xA9mon Quest (Japan)\" is not printable ASCII"}},
        BadFile{"sms",
                "sms_bad_numbers.tsv",
                {"2: size \"4294967296\" is not a decimal number below 2^32",
                 "3: size \"-1\" is not a decimal number below 2^32",
                 "3: image_crc \"0x123456789\" is not 0x followed by 1 to 8 hex digits"}}));

TEST_F(GeneratorRun, MissingDataFileFails) {
    const fs::path data = folder_ / "absent.tsv";
    const RunResult result = run_generator("md", data, table_);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, data.string() + ": cannot open the file\n");
    EXPECT_FALSE(fs::exists(table_));
}

struct GoodFile {
    const char* kind;
    const char* name;
    std::string contents;
};

void PrintTo(const GoodFile& good, std::ostream* out) {
    *out << good.name;
}

class GoodDataFile : public GeneratorRun, public testing::WithParamInterface<GoodFile> {};

TEST_P(GoodDataFile, GivesAnAsciiTableSource) {
    const fs::path data = folder_ / GetParam().name;
    std::ofstream(data, std::ios::binary) << GetParam().contents;

    const RunResult result = run_generator(GetParam().kind, data, table_);

    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output, "");
    std::ifstream table(table_, std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(table), {}};
    EXPECT_NE(source.find("_catalog[] = {"), std::string::npos) << source;
    EXPECT_TRUE(std::all_of(source.begin(), source.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

INSTANTIATE_TEST_SUITE_P(
    GeneratorInputs, GoodDataFile,
    testing::Values(
        GoodFile{"md", "unix.tsv",
                 "# comment\n\nGame (Jpn)\t19??\t????\t\xE5\x8D\x81\xE5\x85\xAD\t131072\t0x0\n"},
        // A byte-order mark and CR LF line ends, as Windows editors save the file.
        GoodFile{"md", "windows.tsv",
                 "\xEF\xBB\xBF# comment\r\n\r\nGame (Jpn)\t1993\t>\t\t131072\t0xFFFFFFFF\r\n"},
        // A key shared by two rows is allowed; only names must be unique.
        GoodFile{"sms", "shared_key.tsv",
                 "A (Japan)\t8192\t0x0072ed54\t0x0072ed54\r\n"
                 "B (Japan)\t8192\t0x0072ed54\t0x0072ed54\n"}));

}  // namespace
