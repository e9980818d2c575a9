#include "cli/command_io.h"

#include "cli/exit_status.h"

namespace kestrel::cli {

void CommandIo::print_lines(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines)
        out << line << '\n';
}

void CommandIo::message(const std::vector<std::string>& lines) const {
    for (const std::string& line : lines)
        err << line << '\n';
}

int CommandIo::succeed(nlohmann::json& report) const {
    report["status"] = kDone;
    if (json)
        out << json_text(report) << '\n';
    out.flush();
    return kDone;
}

int CommandIo::fail(nlohmann::json& report, int status, const std::string& message) const {
    if (json) {
        report["error"] = message;
        report["status"] = status;
        out << json_text(report) << '\n';
    } else {
        err << "kestrel-cli: " << message << '\n';
    }
    out.flush();
    return status;
}

std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kestrel::cli
