#include "cli/command_io.h"

#include "cli/exit_status.h"
#include "cli/file_cause.h"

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

int CommandIo::fail(nlohmann::json& report, int status, const std::string& message,
                    const FileError& cause) const {
    const std::string reason = file_cause_text(cause);
    if (json) {
        report["cause"] = reason;
        return fail(report, status, message);
    }
    return fail(report, status, message + ". Cause: " + reason);
}

std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kestrel::cli
