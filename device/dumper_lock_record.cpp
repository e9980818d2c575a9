/*
 * Turns a holder into the two-line text of a lock file and back, and a volume identity into a file
 * name. Writer and parser share one rule: both lines end in '\n', so a record read half-written
 * names no holder.
 */
#include "device/dumper_lock_record.h"

#include <cctype>
#include <cstdlib>

namespace kestrel {

std::string dumper_lock_record(const DumperLockHolder& holder) {
    std::string name = holder.program;
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return name + '\n' + std::to_string(holder.process_id) + '\n';
}

DumperLockHolder parse_dumper_lock_record(const std::string& text) {
    DumperLockHolder holder;
    const std::size_t name_end = text.find('\n');
    if (name_end == std::string::npos)
        return holder;  // being written, or not one of ours
    const std::size_t id_end = text.find('\n', name_end + 1);
    // Without this line end the id may be cut short: of "kestrel\n1234\n", a read stopping after
    // "12" would name process 12.
    if (id_end == std::string::npos)
        return holder;
    const std::string id = text.substr(name_end + 1, id_end - name_end - 1);
    char* end = nullptr;
    const long long value = std::strtoll(id.c_str(), &end, 10);
    // strtoll stops at the first character that is no digit, so "12x" leaves *end at 'x' and is
    // refused.
    if (id.empty() || *end != '\0' || value <= 0)
        return holder;
    holder.program = text.substr(0, name_end);
    holder.process_id = value;
    return holder;
}

std::string dumper_lock_file_name(const std::string& identity) {
    std::string name = identity;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '{' && c != '}')
            c = '_';
    }
    return "dumper-" + name + ".lock";
}

}  // namespace kestrel
