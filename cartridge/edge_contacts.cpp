// The cartridge edges.
//
// MD, contacts A1-A32 (the back row) and B1-B32 (the front row), from
//   - plutiedev.com, "Cartridge slot" (https://plutiedev.com/cartridge-slot),
//   - the Hardware Book, "Mega Drive Cartridge"
//     (http://www.hardwarebook.info/Mega_Drive_Cartridge),
//   - db-elec.com, "Genesis pinout" (technical-info/Genesis/pinout).
// They agree on every data, address, power and ground contact. They name the control
// lines differently: B16 is /CAS0 (plutiedev), !C_OE (Hardware Book) or #OE (db-elec), the
// ROM's output enable, here /OE; B17 /CE_0, !C_CE or #CE, here /CE; B28 and B29 /LWR and
// /UWR (plutiedev, db-elec #LDSW/#UDSW, the Hardware Book !LDS/!UDSW); B31 /TIME
// (plutiedev, db-elec; "?" in the Hardware Book). The lines a dump does not use are named
// as plutiedev names them; its list calls B3 SR2, its table of signals SR1 (the right
// channel's audio input, beside SL1 on B1), taken here.
//
// SMS, contacts 1-50 (odd numbers on the back row, even on the front), from
//   - the Hardware Book, "Master System Cartridge"
//     (http://www.hardwarebook.info/Master_System_Cartridge),
//   - db-elec.com, "SMS pinouts" (http://www.db-elec.com/home/technical-info/sms/pinouts).
// They agree on every data, address, power and ground contact and on /WR, /RD and /CE.
// db-elec names contact 5 #M8-B and 11 #M0-7; the Hardware Book's current page names them
// /EXM1 and /EXM2 with the memory ranges 8000-BFFF and 0000-7FFF, which agree with
// db-elec, though its parenthesised aliases are swapped; its earlier revision reads M8-B
// and M0-7 as db-elec does. The Hardware Book draws contact 1 at the back of the
// cartridge, db-elec at the right of the label side's back row: the same contact. The
// lines a dump does not use are named as that earlier revision names them (Mreq, IoReq,
// Refresh, Halt, Wait, Int, BusReq, BusAck, Reset, Clk, NMI in the Z80's spelling; JyDs,
// JRead and MC-F as written there; "?" for contact 34, which it does not name).

#include "cartridge/edge_contacts.h"

namespace kestrel {
namespace {

const std::vector<EdgeContact> kMdEdge = {
    {"A1", "GND"},         {"A2", "+5V"},         {"A3", "A8"},         {"A4", "A11"},
    {"A5", "A7"},          {"A6", "A12"},         {"A7", "A6"},         {"A8", "A13"},
    {"A9", "A5"},          {"A10", "A14"},        {"A11", "A4"},        {"A12", "A15"},
    {"A13", "A3"},         {"A14", "A16"},        {"A15", "A2"},        {"A16", "A17"},
    {"A17", "A1"},         {"A18", "GND"},        {"A19", "D7"},        {"A20", "D0"},
    {"A21", "D8"},         {"A22", "D6"},         {"A23", "D1"},        {"A24", "D9"},
    {"A25", "D5"},         {"A26", "D2"},         {"A27", "D10"},       {"A28", "D4"},
    {"A29", "D3"},         {"A30", "D11"},        {"A31", "+5V"},       {"A32", "GND"},
    {"B1", "", "SL1"},     {"B2", "", "/MRES"},   {"B3", "", "SR1"},    {"B4", "A9"},
    {"B5", "A10"},         {"B6", "A18"},         {"B7", "A19"},        {"B8", "A20"},
    {"B9", "A21"},         {"B10", "A22"},        {"B11", "A23"},       {"B12", "", "/YS"},
    {"B13", "", "/VSYNC"}, {"B14", "", "/HSYNC"}, {"B15", "", "EDCLK"}, {"B16", "/OE"},
    {"B17", "/CE"},        {"B18", "/AS"},        {"B19", "", "VCLK"},  {"B20", "", "/DTACK"},
    {"B21", "", "/CAS2"},  {"B22", "D15"},        {"B23", "D14"},       {"B24", "D13"},
    {"B25", "D12"},        {"B26", "", "/ASEL"},  {"B27", "", "/VRES"}, {"B28", "/LWR"},
    {"B29", "/UWR"},       {"B30", "", "/M3"},    {"B31", "/TIME"},     {"B32", "", "/CART"},
};

const std::vector<EdgeContact> kSmsEdge = {
    {"1", "+5V"},         {"2", "/WR"},         {"3", "", "/MREQ"},  {"4", "/RD"},
    {"5", "/M8-B"},       {"6", "A14"},         {"7", "A13"},        {"8", "A8"},
    {"9", "A9"},          {"10", "A11"},        {"11", "/M0-7"},     {"12", "A10"},
    {"13", "/CE"},        {"14", "D7"},         {"15", "D6"},        {"16", "D5"},
    {"17", "D4"},         {"18", "D3"},         {"19", "GND"},       {"20", "GND"},
    {"21", "GND"},        {"22", "D2"},         {"23", "D1"},        {"24", "D0"},
    {"25", "A0"},         {"26", "A1"},         {"27", "A2"},        {"28", "A3"},
    {"29", "A4"},         {"30", "A5"},         {"31", "A6"},        {"32", "A7"},
    {"33", "A12"},        {"34", "", "?"},      {"35", "+5V"},       {"36", "A15"},
    {"37", "", "/M1"},    {"38", "", "/IORQ"},  {"39", "", "/RFSH"}, {"40", "", "/HALT"},
    {"41", "", "/WAIT"},  {"42", "", "/INT"},   {"43", "", "JyDs"},  {"44", "", "/BUSRQ"},
    {"45", "", "/BUSAK"}, {"46", "", "/RESET"}, {"47", "", "CLK"},   {"48", "", "JRead"},
    {"49", "", "MC-F"},   {"50", "", "/NMI"},
};

}  // namespace

const std::vector<EdgeContact>& edge_contacts(Console console) {
    return console == Console::MD ? kMdEdge : kSmsEdge;
}

std::string_view contact_of_line(Console console, std::string_view line) {
    for (const EdgeContact& contact : edge_contacts(console)) {
        if (!line.empty() && contact.line == line)
            return contact.contact;
    }
    return {};
}

std::size_t edge_row_length(Console console) {
    return console == Console::MD ? 32 : 25;
}

}  // namespace kestrel
