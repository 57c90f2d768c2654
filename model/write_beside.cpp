#include "model/write_beside.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace field {

namespace {

bool Fail(WriteFailure& failure, WriteFailure::Stage stage, std::string text, int error = 0)
{
    failure.stage = stage;
    failure.error = error;
    failure.text = std::move(text);
    return false;
}

// A failed system call: what, then the system's text for error.
bool SystemFail(WriteFailure& failure, WriteFailure::Stage stage, const char* what, int error)
{
    return Fail(failure, stage, std::string(what) + ": " + std::strerror(error), error);
}

}  // namespace

bool WriteFileBeside(const std::string& path, const FileWriter& write, WriteFailure& failure)
{
    using Stage = WriteFailure::Stage;
    // The temporary file sits beside the target, so that the rename stays
    // within one file system and replaces the target in one step.
    const std::filesystem::path target(path);
    if (target.filename().empty()) return Fail(failure, Stage::kCreate, "no file name", 0);
    std::string hiddenName(".");
    hiddenName += target.filename().string();
    hiddenName += ".XXXXXX";
    std::string temporary = (target.parent_path() / hiddenName).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return SystemFail(failure, Stage::kCreate, "cannot create a file in its folder", errno);
    // mkstemp makes the file private; the file gets the usual permissions
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, static_cast<mode_t>(0666) & ~mask);

    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        unlink(temporary.c_str());
        return SystemFail(failure, Stage::kCreate, "cannot open the temporary file", error);
    }

    std::string reason;
    bool written = write(file, reason);
    if (!written) {
        Fail(failure, Stage::kWrite, reason.empty() ? "cannot write the file" : reason);
    }
    errno = 0;
    if (written && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
        written = SystemFail(failure, Stage::kWrite, "cannot write the file", errno);
    }
    errno = 0;
    if (std::fclose(file) != 0 && written) {
        written = SystemFail(failure, Stage::kWrite, "cannot write the file", errno);
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        written = SystemFail(failure, Stage::kRename, "cannot put the file in place", errno);
    }
    if (!written) unlink(temporary.c_str());
    return written;
}

}  // namespace field
