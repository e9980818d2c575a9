// kestrel-cli compare on image files on disk: text and JSON, the diagnosis, exit statuses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cartridge/md_checksum.h"
#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "device/image_hashes.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/cli/command_rig.h"

namespace kestrel::cli {
namespace {

using ::testing::HasSubstr;
using json = nlohmann::json;

class CompareCommandTest : public CommandRig {};

// A 1 MiB MD image whose header states its size and checksum rightly.
std::vector<std::uint8_t> md_good() {
    std::vector<std::uint8_t> image = test::md_image(1u << 20);
    test::put_be16(image, 0x18E, md_checksum(image.data(), image.size()));
    return image;
}

// `image` read through a dirty contact: bit `bit` of every `lane`th byte reads 1 in about
// 2 % of them.
std::vector<std::uint8_t> dirty(std::vector<std::uint8_t> image, std::size_t first,
                                std::size_t step, std::uint8_t bit, unsigned seed) {
    std::mt19937 random(seed);
    std::bernoulli_distribution chance(0.02);
    for (std::size_t at = first; at < image.size(); at += step)
        if (chance(random))
            image[at] |= bit;
    return image;
}

TEST_F(CompareCommandTest, NamesTheDirtyContactInTextAndJson) {
    const auto good = md_good();
    const std::string good_file = write("good.md", good);
    const std::string dump_file = write("dump.md", dirty(good, 1, 2, 0x08, 1));

    ASSERT_EQ(run({"compare", dump_file, good_file}), kFailed) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("A: " + dump_file + ", 1048576 bytes"));
    EXPECT_THAT(out_.str(), HasSubstr("CRC-32: 0x"));
    EXPECT_THAT(out_.str(), HasSubstr("pieces of 128 KiB, first at 0x"));
    EXPECT_THAT(out_.str(), HasSubstr("Suspect: A29 (D3), data line flips, odd byte,"));
    EXPECT_THAT(out_.str(), HasSubstr("0→1, confidence high"));
    EXPECT_THAT(out_.str(), HasSubstr("Advice: clean contact A29 (D3) and reseat the cartridge"));
    EXPECT_THAT(err_.str(), HasSubstr("the images differ"));

    ASSERT_EQ(run({"compare", "--json", dump_file, good_file}), kFailed);
    const json report = json::parse(out_.str());
    EXPECT_EQ(report["command"], "compare");
    EXPECT_EQ(report["same"], false);
    EXPECT_EQ(report["files"][1]["crc32"], [&] {
        char text[11];
        std::snprintf(text, sizeof text, "0x%08x", hash_image(good.data(), good.size()).crc32);
        return std::string(text);
    }());
    const json& diagnosis = report["diagnosis"];
    ASSERT_EQ(diagnosis["suspects"].size(), 1u);
    const json& suspect = diagnosis["suspects"][0];
    EXPECT_EQ(suspect["line"], "D3");
    EXPECT_EQ(suspect["contact"], "A29");
    EXPECT_EQ(suspect["lane"], "odd");
    EXPECT_EQ(suspect["direction"], "0→1");
    EXPECT_EQ(suspect["confidence"], "high");
    EXPECT_GT(suspect["count"].get<int>(), 1000);
    EXPECT_GT(suspect["share"].get<double>(), 0.98);
    EXPECT_EQ(diagnosis["advice"], "clean contact A29 (D3) and reseat the cartridge");
    EXPECT_GT(diagnosis["differing_bytes"].get<int>(), 1000);
}

TEST_F(CompareCommandTest, ExitStatuses) {
    const auto good = md_good();
    const std::string good_file = write("good.md", good);
    const std::string same_file = write("same.bin", good);
    std::vector<std::uint8_t> sms = test::sms_image(256 * 1024, 0x7FF0, 0x0);
    const std::string sms_good = write("good.sms", sms);
    const std::string sms_dirty = write("dirty.rom", dirty(sms, 0, 1, 0x04, 2));
    auto three = good;
    three[0x1001] ^= 0x08;
    three[0x40001] ^= 0x08;
    three[0x80001] ^= 0x08;
    const std::string scattered = write("scattered.md", three);
    const std::string shorter =
        write("short.md", std::vector<std::uint8_t>(good.begin(), good.begin() + 4096));

    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* text;  // in standard output, or standard error when it failed
    } cases[] = {
        {"the same",
         {"compare", good_file, same_file},
         kDone,
         "Advice: nothing to do: the images agree"},
        {"SMS by --console",
         {"compare", "--console", "sms", sms_dirty, sms_good},
         kFailed,
         "Suspect: 22 (D2), data line flips"},
        {"too weak",
         {"compare", scattered, good_file},
         kFailed,
         "Advice: clean the contacts and reseat the cartridge"},
        {"sizes differ",
         {"compare", shorter, good_file},
         kFailed,
         "Sizes differ: the first 4096 bytes"},
        {"a file missing",
         {"compare", (folder_ / "gone.md").string(), good_file},
         kFailed,
         "no such file"},
        {"one file", {"compare", good_file}, kBadUsage, "compare"},
        {"console unknown",
         {"compare", sms_dirty, sms_good},
         kBadUsage,
         "give --console md or sms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.arguments), c.status) << err_.str();
        EXPECT_THAT(out_.str() + err_.str(), HasSubstr(c.text));
    }
}

}  // namespace
}  // namespace kestrel::cli
