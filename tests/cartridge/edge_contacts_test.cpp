// A few rows of the cartridge edges, checked against the published pinouts cited in
// cartridge/edge_contacts.cpp.

#include <gtest/gtest.h>

#include <string>

#include "cartridge/edge_contacts.h"

namespace kestrel {
namespace {

struct Row {
    Console console;
    const char* line;
    const char* contact;
};

class EdgeContactRows : public testing::TestWithParam<Row> {};

TEST_P(EdgeContactRows, CarriesTheLine) {
    const Row& row = GetParam();
    EXPECT_EQ(std::string(contact_of_line(row.console, row.line)), row.contact);
}

INSTANTIATE_TEST_SUITE_P(
    Published, EdgeContactRows,
    testing::Values(Row{Console::MD, "D3", "A29"}, Row{Console::MD, "D11", "A30"},
                    Row{Console::MD, "D0", "A20"}, Row{Console::MD, "D15", "B22"},
                    Row{Console::MD, "A1", "A17"}, Row{Console::MD, "A9", "B4"},
                    Row{Console::MD, "A23", "B11"}, Row{Console::MD, "/OE", "B16"},
                    Row{Console::MD, "/CE", "B17"}, Row{Console::MD, "/AS", "B18"},
                    Row{Console::MD, "/LWR", "B28"}, Row{Console::MD, "/UWR", "B29"},
                    Row{Console::MD, "/TIME", "B31"}, Row{Console::MD, "+5V", "A2"},
                    Row{Console::MD, "GND", "A1"}, Row{Console::SMS, "D0", "24"},
                    Row{Console::SMS, "D7", "14"}, Row{Console::SMS, "A0", "25"},
                    Row{Console::SMS, "A15", "36"}, Row{Console::SMS, "/WR", "2"},
                    Row{Console::SMS, "/RD", "4"}, Row{Console::SMS, "/CE", "13"},
                    Row{Console::SMS, "/M8-B", "5"}, Row{Console::SMS, "/M0-7", "11"},
                    Row{Console::SMS, "GND", "19"}, Row{Console::SMS, "+5V", "1"}));

TEST(EdgeContacts, EveryBusLineOnceAndEveryContactNumbered) {
    EXPECT_EQ(edge_contacts(Console::MD).size(), 64u);
    EXPECT_EQ(edge_contacts(Console::SMS).size(), 50u);
    for (Console console : {Console::MD, Console::SMS}) {
        const unsigned data = console == Console::MD ? 16 : 8;
        const unsigned first = console == Console::MD ? 1 : 0;
        const unsigned last = console == Console::MD ? 23 : 15;
        int found = 0;
        for (unsigned n = 0; n < data; ++n)
            found += !contact_of_line(console, "D" + std::to_string(n)).empty();
        for (unsigned n = first; n <= last; ++n)
            found += !contact_of_line(console, "A" + std::to_string(n)).empty();
        EXPECT_EQ(found, int(data + last - first + 1));
    }
    EXPECT_TRUE(contact_of_line(Console::MD, "A0").empty());  // the 68000 has no A0
    EXPECT_TRUE(contact_of_line(Console::SMS, "").empty());
}

// The picture names every contact: a line a dump reads, or the console's name of one it
// does not, never both.
TEST(EdgeContacts, EveryContactIsNamed) {
    for (Console console : {Console::MD, Console::SMS}) {
        for (const EdgeContact& contact : edge_contacts(console)) {
            SCOPED_TRACE(std::string(contact.contact));
            EXPECT_NE(contact.line.empty(), contact.unused.empty());
        }
    }
    EXPECT_EQ(edge_contacts(Console::MD)[32].unused, "SL1");  // B1
}

}  // namespace
}  // namespace kestrel
