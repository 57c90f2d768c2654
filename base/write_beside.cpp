#include "base/write_beside.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "base/removal_on_signal.h"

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

// "it is a FIFO, not a regular file", for a file of that mode.
std::string NotRegularText(mode_t mode)
{
    const char* kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : nullptr;
    if (kind == nullptr) return "it is not a regular file";
    return std::string("it is ") + kind + ", not a regular file";
}

// The file that writing path replaces: path itself, or the end of its chain
// of symbolic links, which need not exist. Only the last part of a path
// needs this: the folders on the way are followed by rename itself. False,
// with error, for a chain too long or a link that cannot be read.
bool FollowLinks(const std::string& path, std::string& target, int& error)
{
    std::filesystem::path current(path);
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        // A part that cannot be looked at is left to the file's creation,
        // which gives the reason.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = current.string();
            return true;
        }
        std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        ssize_t size = 0;
        while ((size = ::readlink(current.c_str(), link.data(), link.size())) >= 0 &&
               static_cast<std::size_t>(size) == link.size()) {
            link.resize(2 * link.size());
        }
        if (size < 0) {
            error = errno;
            return false;
        }
        const std::filesystem::path next(std::string(link.data(), static_cast<std::size_t>(size)));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = ELOOP;
    return false;
}

std::mutex g_oneWriteAtATime;

// SIGXFSZ ignored while alive, so that a write beyond the file-size limit
// fails with EFBIG instead of ending the process.
class CFileSizeSignalIgnored {
public:
    CFileSizeSignalIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &before_);
    }
    ~CFileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &before_, nullptr); }
    CFileSizeSignalIgnored(const CFileSizeSignalIgnored&) = delete;
    CFileSizeSignalIgnored& operator=(const CFileSizeSignalIgnored&) = delete;

private:
    struct sigaction before_ {};
};

// What a writer's failure reports: its own reason, or the system's for the
// stream it left in error, or what.
bool WriterFail(WriteFailure& failure, std::FILE* file, const std::string& reason, const char* what)
{
    const int error = errno;
    if (!reason.empty()) return Fail(failure, WriteFailure::Stage::kWrite, reason);
    if (std::ferror(file) != 0 && error != 0)
        return SystemFail(failure, WriteFailure::Stage::kWrite, what, error);
    return Fail(failure, WriteFailure::Stage::kWrite, what);
}

// Writes to standard output: no temporary file, no rename.
bool WriteStandardOutput(const FileWriter& write, WriteFailure& failure)
{
    using Stage = WriteFailure::Stage;
    const char* const what = "cannot write to standard output";
    CFileSizeSignalIgnored fileSizeSignal;
    std::clearerr(stdout);
    std::string reason;
    errno = 0;
    bool written = write(stdout, reason);
    if (!written) WriterFail(failure, stdout, reason, what);
    errno = 0;
    if (written && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
        written = SystemFail(failure, Stage::kWrite, what, errno);
    }
    return written;
}

}  // namespace

bool CheckOutputFile(const std::string& path, const std::string& inputPath, WriteFailure& failure)
{
    using Stage = WriteFailure::Stage;
    struct stat input {};
    const bool haveInput = ::stat(inputPath.c_str(), &input) == 0;
    const auto isInput = [&](const struct stat& info) {
        return haveInput && info.st_dev == input.st_dev && info.st_ino == input.st_ino;
    };
    struct stat info {};
    if (path == kStandardOutputName) {
        if (::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode) && isInput(info))
            return Fail(failure, Stage::kRefuse, "standard output is the input file itself");
        return true;
    }
    if (path.empty()) return Fail(failure, Stage::kRefuse, "no file name");
    std::string target;
    int error = 0;
    if (!FollowLinks(path, target, error))
        return SystemFail(failure, Stage::kRefuse, "cannot follow its symbolic link", error);
    if (::stat(target.c_str(), &info) != 0) return true;  // a new file
    if (!S_ISREG(info.st_mode)) return Fail(failure, Stage::kRefuse, NotRegularText(info.st_mode));
    if (isInput(info)) return Fail(failure, Stage::kRefuse, "it is the input file itself");
    return true;
}

bool WriteFileBeside(const std::string& path, const FileWriter& write, WriteFailure& failure)
{
    using Stage = WriteFailure::Stage;
    if (path == kStandardOutputName) return WriteStandardOutput(write, failure);

    // A symbolic link stays: the file it leads to is replaced.
    std::string resolved;
    int error = 0;
    if (!FollowLinks(path, resolved, error))
        return SystemFail(failure, Stage::kRefuse, "cannot follow its symbolic link", error);
    const std::filesystem::path target(resolved);
    struct stat before {};
    const bool exists = ::stat(target.c_str(), &before) == 0;
    if (exists && !S_ISREG(before.st_mode))
        return Fail(failure, Stage::kRefuse, NotRegularText(before.st_mode));
    if (target.filename().empty()) return Fail(failure, Stage::kCreate, "no file name");

    // The temporary file sits beside the target, so that the rename stays
    // within one file system and replaces the target in one step. A long
    // name is cut, so that the temporary name still fits a folder entry.
    std::string hiddenName(".");
    hiddenName += target.filename().string().substr(0, 200);
    hiddenName += ".XXXXXX";
    const std::string pattern = (target.parent_path() / hiddenName).string();
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');

    const std::lock_guard<std::mutex> oneAtATime(g_oneWriteAtATime);
    CFileSizeSignalIgnored fileSizeSignal;
    CRemovalOnSignal removal(temporary.data(), CRemovalOnSignal::Kind::kFile);
    const int fd = ::mkstemp(temporary.data());
    const int createError = errno;
    if (!removal.Created(fd >= 0)) {
        if (fd >= 0) ::close(fd);
        return Fail(failure, Stage::kCreate, "interrupted by a signal", EINTR);
    }
    if (fd < 0)
        return SystemFail(failure, Stage::kCreate, "cannot create a file in its folder",
                          createError);
    // mkstemp makes the file private: a replaced file keeps its permissions,
    // a new one gets the usual ones
    mode_t mode = before.st_mode & 0777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = static_cast<mode_t>(0666) & ~mask;
    }
    ::fchmod(fd, mode);

    const auto removeTemporary = [&] {
        ::unlink(temporary.data());
        removal.Gone();
    };
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int fdopenError = errno;
        ::close(fd);
        removeTemporary();
        return SystemFail(failure, Stage::kCreate, "cannot open the temporary file", fdopenError);
    }

    const char* const what = "cannot write the file";
    std::string reason;
    errno = 0;
    bool written = false;
    try {
        written = write(file, reason);
    } catch (...) {
        // what the writer throws (out of memory) goes on to the caller,
        // without the temporary file
        std::fclose(file);
        removeTemporary();
        throw;
    }
    if (!written) WriterFail(failure, file, reason, what);
    errno = 0;
    if (written && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
        written = SystemFail(failure, Stage::kWrite, what, errno);
    }
    // on the disk before it takes the target's name, so that a crash cannot
    // leave the name on an empty file
    if (written && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        written = SystemFail(failure, Stage::kWrite, what, errno);
    }
    errno = 0;
    if (std::fclose(file) != 0 && written) {
        written = SystemFail(failure, Stage::kWrite, what, errno);
    }
    if (written && std::rename(temporary.data(), target.c_str()) != 0) {
        written = SystemFail(failure, Stage::kRename, "cannot put the file in place", errno);
    }
    if (written) {
        removal.Gone();
    } else {
        removeTemporary();
    }
    return written;
}

}  // namespace field
