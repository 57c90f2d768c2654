#include "base/write_beside.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// Where writing a path leads: a file (which need not exist yet), or one of
// this process's descriptors, which the path names through /dev/fd,
// /proc/self/fd, /dev/stdout and the like.
struct Destination {
    std::string file;     // link-free: every symbolic link on the way followed
    int descriptor = -1;  // >= 0: the bytes go to this descriptor
};

// Whether folder, a link-free path, is the folder of this process's
// descriptors: /proc/PID/fd or /proc/PID/task/TID/fd.
bool IsOwnDescriptorFolder(const std::filesystem::path& folder)
{
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) return false;
    const std::string path(real);
    std::free(real);
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
    if (path.rfind(own, 0) != 0) return false;
    const std::string rest = path.substr(own.size());
    if (rest == "fd") return true;
    if (rest.rfind("task/", 0) != 0 || rest.size() < 8) return false;
    const std::string tail = rest.substr(5);
    const std::size_t slash = tail.find('/');
    return slash != std::string::npos && slash > 0 && tail.substr(slash) == "/fd" &&
           tail.find_first_not_of("0123456789") == slash;
}

// The descriptor a name in the descriptor folder stands for, or -1.
int DescriptorNumber(const std::string& name)
{
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(name);
}

// Where writing path leads. Every symbolic link on the way is followed, the
// folders' as well as the last part's, and each must pass the rule the
// kernel's protected_symlinks applies (whether or not it is switched on):
// a link in a sticky folder that everyone may write is followed only when
// it belongs to this user or to the folder's owner, so that a link another
// user planted in /tmp cannot turn a write there into a write elsewhere.
// A part that cannot be looked at is left to the file's creation, which
// gives the reason. False, with failure (stage kRefuse), for a link that
// breaks the rule, a chain too long or a link that cannot be read.
bool Resolve(const std::string& path, Destination& destination, WriteFailure& failure)
{
    using Stage = WriteFailure::Stage;
    std::vector<std::string> left;  // the parts still to walk, the next one last
    const auto push = [&left](const std::string& text) {
        const std::filesystem::path parts(text);
        std::vector<std::string> names;
        for (const auto& part : parts.relative_path()) names.push_back(part.string());
        // a trailing slash leaves an empty last part: the path names a folder
        left.insert(left.end(), names.rbegin(), names.rend());
    };
    std::filesystem::path current = std::filesystem::path(path).is_absolute() ? "/" : ".";
    push(path);
    int hops = 0;
    while (!left.empty()) {
        const std::string name = left.back();
        left.pop_back();
        if (name == ".") continue;
        const std::filesystem::path next = current / name;
        struct stat link {};
        if (name.empty() || name == ".." || ::lstat(next.c_str(), &link) != 0 ||
            !S_ISLNK(link.st_mode)) {
            current = next;
            continue;
        }
        if (const int fd = DescriptorNumber(name); fd >= 0 && IsOwnDescriptorFolder(current)) {
            if (left.empty()) {
                destination.descriptor = fd;
                return true;
            }
        }
        struct stat folder {};
        if (::stat(current.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
            (folder.st_mode & S_IWOTH) != 0 && link.st_uid != ::geteuid() &&
            link.st_uid != folder.st_uid) {
            return Fail(failure, Stage::kRefuse,
                        "it leads through the symbolic link '" + next.string() +
                            "' in a sticky folder that everyone may write, which belongs "
                            "neither to this user nor to the folder's owner",
                        EACCES);
        }
        if (++hops > 40)
            return SystemFail(failure, Stage::kRefuse, "cannot follow its symbolic link", ELOOP);
        std::vector<char> text(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1);
        ssize_t size = 0;
        while ((size = ::readlink(next.c_str(), text.data(), text.size())) >= 0 &&
               static_cast<std::size_t>(size) == text.size()) {
            text.resize(2 * text.size());
        }
        if (size < 0)
            return SystemFail(failure, Stage::kRefuse, "cannot follow its symbolic link", errno);
        const std::string target(text.data(), static_cast<std::size_t>(size));
        if (!target.empty() && target.front() == '/') current = "/";
        push(target);
    }
    destination.file = current.string();
    return true;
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

// Writes to a descriptor: no temporary file, no rename. Standard output is
// written through its stream, which the program's own writes share; any
// other descriptor through a stream of a copy of it, so that it stays open.
bool WriteDescriptor(int fd, const FileWriter& write, WriteFailure& failure)
{
    using Stage = WriteFailure::Stage;
    const std::string what = fd == STDOUT_FILENO
                                 ? std::string("cannot write to standard output")
                                 : "cannot write to descriptor " + std::to_string(fd);
    CFileSizeSignalIgnored fileSizeSignal;
    std::FILE* file = stdout;
    if (fd != STDOUT_FILENO) {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        file = copy < 0 ? nullptr : ::fdopen(copy, "wb");
        if (file == nullptr) {
            const int error = errno;
            if (copy >= 0) ::close(copy);
            return SystemFail(failure, Stage::kWrite, what.c_str(), error);
        }
    }
    std::clearerr(file);
    std::string reason;
    errno = 0;
    bool written = write(file, reason);
    if (!written) WriterFail(failure, file, reason, what.c_str());
    errno = 0;
    if (written && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
        written = SystemFail(failure, Stage::kWrite, what.c_str(), errno);
    }
    if (file != stdout && std::fclose(file) != 0 && written) {
        written = SystemFail(failure, Stage::kWrite, what.c_str(), errno);
    }
    return written;
}

}  // namespace

int OutputDescriptor(const std::string& path)
{
    if (path == kStandardOutputName) return STDOUT_FILENO;
    Destination destination;
    WriteFailure failure;
    return Resolve(path, destination, failure) ? destination.descriptor : -1;
}

bool CheckOutputFile(const std::string& path, const std::string& inputPath, WriteFailure& failure)
{
    using Stage = WriteFailure::Stage;
    struct stat input {};
    const bool haveInput = ::stat(inputPath.c_str(), &input) == 0;
    const auto isInput = [&](const struct stat& info) {
        return haveInput && info.st_dev == input.st_dev && info.st_ino == input.st_ino;
    };
    struct stat info {};
    if (path.empty()) return Fail(failure, Stage::kRefuse, "no file name");
    Destination destination;
    if (path == kStandardOutputName) {
        destination.descriptor = STDOUT_FILENO;
    } else if (!Resolve(path, destination, failure)) {
        return false;
    }
    if (destination.descriptor >= 0) {
        if (::fstat(destination.descriptor, &info) == 0 && S_ISREG(info.st_mode) && isInput(info))
            return Fail(failure, Stage::kRefuse,
                        destination.descriptor == STDOUT_FILENO
                            ? std::string("standard output is the input file itself")
                            : "descriptor " + std::to_string(destination.descriptor) +
                                  " is the input file itself");
        return true;
    }
    if (::stat(destination.file.c_str(), &info) != 0) return true;  // a new file
    if (!S_ISREG(info.st_mode)) return Fail(failure, Stage::kRefuse, NotRegularText(info.st_mode));
    if (isInput(info)) return Fail(failure, Stage::kRefuse, "it is the input file itself");
    return true;
}

bool WriteFileBeside(const std::string& path, const FileWriter& write, WriteFailure& failure)
{
    using Stage = WriteFailure::Stage;
    if (path == kStandardOutputName) return WriteDescriptor(STDOUT_FILENO, write, failure);

    // A symbolic link stays: the file it leads to is replaced. A name for
    // one of the descriptors is written as "-" is.
    Destination destination;
    if (!Resolve(path, destination, failure)) return false;
    if (destination.descriptor >= 0) return WriteDescriptor(destination.descriptor, write, failure);
    const std::filesystem::path target(destination.file);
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
