#include "cli/file_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool CheckReadable(std::string_view program, const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        ReportFileError(program, "cannot open", path, errno);
        return false;
    }
    // a folder opens, but every read of it fails; a FIFO or a device is not
    // even opened, as the model's readers take regular files only
    if (S_ISDIR(info.st_mode)) {
        ReportFileError(program, "cannot read", path, EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        Report(program, "cannot read", path, "not a regular file");
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        ReportFileError(program, "cannot open", path, errno);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace cli
