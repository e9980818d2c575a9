// DATs read a piece at a time: the same entries, header, unread ROMs and errors whatever
// the pieces' size, a file read from disk as from memory, and what is no regular file
// refused on the opened file without waiting.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <variant>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "catalog/dat_readers.h"
#include "dat_test_support.h"

namespace kestrel {
namespace {

using dat_testing::TempFolder;

// What a parse gave, as one text to compare.
std::string summary(const DatParseResult& result) {
    if (const auto* error = std::get_if<DatError>(&result)) {
        return "error " + error->path + ":" + std::to_string(error->line) + ": " + error->what;
    }
    const DatFile& dat = std::get<DatFile>(result);
    std::string text = dat.path + "|" + dat.name + "|" + dat.description + "|" + dat.version + "|" +
                       std::to_string(static_cast<int>(dat.consoles)) + "\n";
    for (const DatEntry& entry : dat.entries) {
        text += entry.game + "|" + entry.rom + "|" + std::to_string(entry.size) + "|" +
                std::to_string(entry.crc) + "|" + entry.md5 + "|" + entry.sha1 + "|" +
                entry.sha256 + "|" + (entry.verifies ? "v" : "-") + "|" + entry.serial + "\n";
    }
    text += "unread " + std::to_string(dat.unread_count) + "\n";
    for (const DatUnread& rom : dat.unread) {
        text += std::to_string(rom.line) + ": " + rom.what + "\n";
    }
    return text;
}

DatParseResult in_pieces(const std::string& text, std::size_t piece) {
    DatTextSource source(text, piece);
    return read_dat(source, "md.dat");
}

const char* const kTexts[] = {
    // XML with a byte order mark, blank lines before it, CR LF, entities, a game serial
    // after its ROMs, an unread ROM and a machine.
    "\xEF\xBB\xBF\r\n\r\n<?xml version=\"1.0\"?>\r\n<!DOCTYPE datafile>\r\n<datafile>\r\n"
    "<header><name>Sega - Mega Drive &amp; Genesis</name><version>1</version></header>\r\n"
    "<game name=\"Caf&#233;\"><rom name=\"a.md\" size=\"4\" crc=\"1\" md5=\""
    "0123456789ABCDEF0123456789abcdef\"/><rom name=\"b.md\" size=\"x\" crc=\"2\"/>"
    "<serial>T-1</serial></game>\r\n"
    "<machine name=\"m\"><rom name=\"c\" size=\"8\" crc=\"3\" serial=\"MK-2\" "
    "status=\"baddump\"/></machine>\r\n</datafile>\r\n",
    // The text format with a byte order mark, CR-only line ends, strings across lines,
    // escapes, flags and a ROM that cannot be read.
    "\xEF\xBB\xBF\rclrmamepro ( name \"Sega - Master System\" version 2 )\r"
    "game ( name \"Say \\\"hi\\\"\" serial \"MK-1\"\r rom ( name \"a\rb\" size 16 crc 0badf00d "
    "sha1 0123456789abcdef0123456789abcdef01234567 ) rom ( name c size 4 crc 5 baddump )\r"
    " rom ( SIZE 4 crc 6 ) )\r",
    // Broken files: the error and its line.
    "<datafile>\n<game name=\"g\">\n</datafile>\n",
    "game ( name g\n rom ( name \"never closed )\n",
    " \n\t",
};

TEST(DatPieces, ThePiecesSizeChangesNothing) {
    for (const std::string text : kTexts) {
        SCOPED_TRACE(text);
        const std::string whole = summary(in_pieces(text, text.size()));
        for (const std::size_t piece : {1, 2, 3, 5, 7, 64}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(summary(in_pieces(text, piece)), whole);
        }
    }
}

TEST(DatPieces, AFileReadsAsTheSameTextInMemory) {
    TempFolder folder;
    for (const std::string text : kTexts) {
        SCOPED_TRACE(text);
        const auto path = folder.write("md.dat", text);
        const std::string file = summary(read_dat_file(path));
        std::string memory = summary(parse_dat(text.data(), text.size(), path.u8string()));
        EXPECT_EQ(file, memory);
    }
}

// A file larger than the reading buffer: its pieces join up.
TEST(DatPieces, AFileOfManyPiecesLoadsWhole) {
    std::string text = "clrmamepro ( name \"Sega - Mega Drive\" )\n";
    for (int i = 0; i < 5000; ++i) {
        text += "game ( name \"Game " + std::to_string(i) + "\" rom ( name \"g" +
                std::to_string(i) + ".md\" size 524288 crc " + std::to_string(10000000 + i) +
                " ) )\n";
    }
    ASSERT_GT(text.size(), 4u * 64 * 1024);
    TempFolder folder;
    const DatParseResult result = read_dat_file(folder.write("md.dat", text));
    ASSERT_TRUE(std::holds_alternative<DatFile>(result)) << summary(result);
    const DatFile& dat = std::get<DatFile>(result);
    ASSERT_EQ(dat.entries.size(), 5000u);
    EXPECT_EQ(dat.entries[4999].game, "Game 4999");
    EXPECT_EQ(dat.entries[4999].crc, 0x10004999u);
}

#ifndef _WIN32
// A FIFO opens without waiting for a writer and is refused on the opened file: the read
// never starts, so no name swapped for a FIFO can hold the load.
TEST(DatPieces, AFifoIsRefusedAtOnce) {
    TempFolder folder;
    const auto fifo = folder.path() / "swapped.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, [&] { return read_dat_file(fifo); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked read go (a writer that closes at once), then fail.
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            close(writer);
        }
        FAIL() << "reading a FIFO waited";
    }
    const DatParseResult result = reading.get();
    ASSERT_TRUE(std::holds_alternative<DatError>(result));
    EXPECT_EQ(std::get<DatError>(result).line, 0u);
    EXPECT_EQ(std::get<DatError>(result).what, "a FIFO, not a DAT file");
}
#endif

TEST(DatPieces, AMissingFileSaysWhy) {
    TempFolder folder;
    const DatParseResult result = read_dat_file(folder.path() / "none.dat");
    ASSERT_TRUE(std::holds_alternative<DatError>(result));
    EXPECT_EQ(std::get<DatError>(result).line, 0u);
    EXPECT_THAT(std::get<DatError>(result).what, ::testing::StartsWith("cannot read the file: "));
}

}  // namespace
}  // namespace kestrel
