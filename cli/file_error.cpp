#include "cli/file_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {

void ReportFileError(std::string_view program, std::string_view action, const std::string& path,
                     int error)
{
    std::string line(program);
    line += ": ";
    line += action;
    line += " '";
    line += path;
    line += "'";
    if (error != 0) {
        line += ": ";
        line += std::strerror(error);
    }
    line += "\n";
    std::fputs(line.c_str(), stderr);
}

bool CheckReadable(std::string_view program, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        ReportFileError(program, "cannot open", path, errno);
        return false;
    }
    // a folder opens, but every read of it fails
    struct stat info {};
    const bool folder = ::fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
    std::fclose(file);
    if (folder) {
        ReportFileError(program, "cannot read", path, EISDIR);
        return false;
    }
    return true;
}

}  // namespace cli
