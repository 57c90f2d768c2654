#include "cli/file_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/messages.h"

namespace cli {

namespace {

// "program: action 'path'", then ": reason" unless reason is empty.
void Report(std::string_view program, std::string_view action, const std::string& path,
            std::string_view reason)
{
    std::string line(program);
    line += ": ";
    line += action;
    line += " '";
    line += field::PrintableName(path);
    line += "'";
    if (!reason.empty()) {
        line += ": ";
        line += reason;
    }
    line += "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

void ReportFileError(std::string_view program, std::string_view action, const std::string& path,
                     int error)
{
    Report(program, action, path, error != 0 ? std::strerror(error) : "");
}

void ReportFileError(std::string_view program, std::string_view action, const std::string& path,
                     std::string_view reason)
{
    Report(program, action, path, reason);
}

}  // namespace cli
