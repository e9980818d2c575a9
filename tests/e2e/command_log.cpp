/*
 * Reads a command log into lines and builds the bank-select lines to compare with it.
 */
#include "tests/e2e/command_log.h"

#include <fstream>

namespace kestrel::e2e {

QStringList command_log_lines(const std::string& path) {
    QStringList lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines << QString::fromStdString(line);
    }
    return lines;
}

QStringList bank_select_lines(int banks) {
    QStringList lines;
    for (int bank = 0; bank < banks; ++bank) {
        // The address is 2 * 0xFFFF; the bank is zero-padded lowercase hex, so 10 ends the line as
        // 000a.
        lines << QStringLiteral("0613 0001fffe %1").arg(bank, 4, 16, QLatin1Char('0'));
    }
    return lines;
}

}  // namespace kestrel::e2e
