#include "import/reader_wall.h"

#include <fcntl.h>
#include <linux/ioctl.h>
#include <poll.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Every call here was seen in the reading process of Gmsh 4.8 on the
// campaign's seeds and mutated inputs (strace), or is one that glibc and the
// C++ runtime make on their own paths (a failed allocation, abort, a
// signal): reading a mesh needs nothing else.
constexpr AllowedCall kAllowedCalls[] = {
    // reading the copy (and, outside a root of its own, the locale files
    // glibc looks for); openat and open only without write access,
    // creation, truncation or appending
    {"openat", "opens the copy for reading"},
    {"open", "as openat, on architectures that have it"},
    {"read", "reads the copy"},
    {"pread64", "reads at an offset (C stdio's fallback)"},
    {"readv", "reads into several buffers (C++ streams)"},
    {"lseek", "moves in the copy (Gmsh rereads its header)"},
    {"close", "closes what was opened"},
    {"fstat", "the size of an opened file (stdio's buffer)"},
    {"newfstatat", "stats the copy and the option file Gmsh looks for beside it"},
    {"stat", "as newfstatat, on architectures that have it"},
    {"lstat", "as newfstatat, on architectures that have it"},
    {"statx", "as newfstatat, where glibc uses it"},
    {"readlink", "Gmsh resolves the copy's path and its own program's"},
    {"readlinkat", "as readlink, on architectures that have only this"},
    {"getcwd", "Gmsh makes the copy's path absolute"},
    {"access", "Gmsh asks whether files exist"},
    {"faccessat", "as access"},
    {"faccessat2", "as access, where glibc uses it"},
    // handing the result back: only on the pipe (others fail with EBADF,
    // so that glibc's fatal messages to standard error do not kill it)
    {"write", "writes the result to the pipe"},
    {"writev", "glibc's fatal messages (to a closed standard error)"},
    // memory: none of it executable (such a request fails with EPERM)
    {"brk", "malloc's heap"},
    {"mmap", "malloc's large blocks and the locale files"},
    {"munmap", "frees them"},
    {"mremap", "realloc of large blocks (Gmsh's lists)"},
    {"mprotect", "glibc's arenas"},
    {"madvise", "frees pages (malloc_trim, the sanitizers)"},
    {"futex", "the locks of stdio and the C++ runtime"},
    // limits: read only (a request to change one fails with EPERM; Gmsh
    // tries to raise its stack limit)
    {"prlimit64", "Gmsh reads its stack limit"},
    {"getrlimit", "as prlimit64, on architectures that have it"},
    {"getrusage", "Gmsh's CPU time"},
    // signals and the end, to the process itself only
    {"rt_sigaction", "handlers of its own"},
    {"rt_sigprocmask", "abort() blocks signals"},
    {"rt_sigreturn", "returns from a handler"},
    {"sigaltstack", "the sanitizers' handlers"},
    {"getpid", "abort() and raise() name the process"},
    {"gettid", "abort() and raise() name the thread"},
    {"tgkill", "abort() and raise(), to itself only"},
    {"tkill", "raise() on older glibc, to itself only"},
    {"kill", "to itself only"},
    {"exit", "ends a thread"},
    {"exit_group", "ends the process"},
    {"restart_syscall", "a call interrupted by a signal goes on"},
    // time
    {"clock_gettime", "timers, where the vDSO is missing"},
    {"clock_getres", "the same"},
    {"gettimeofday", "the same"},
    {"time", "the same"},
    {"nanosleep", "sleeps"},
    {"clock_nanosleep", "the same"},
    {"sched_yield", "spin locks"},
    {"getrandom", "glibc's and the C++ runtime's random seeds"},
    // asked of terminals and descriptors: answered without effect
    {"ioctl", "isatty(): always ENOTTY"},
    {"fcntl", "the flags of its own descriptors (stdio), nothing else"},
};

// What a refused file opening asks for: write access, creation,
// truncation, appending.
constexpr std::uint64_t kWritingOpenFlags = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;

}  // namespace

std::span<const AllowedCall> AllowedCalls() { return kAllowedCalls; }

void EndOnOwnSignals()
{
    struct sigaction end {};
    end.sa_handler = [](int signal) { ::_exit(kExitOnSignal + signal); };
    sigemptyset(&end.sa_mask);
    for (int signal : {SIGABRT, SIGXCPU}) ::sigaction(signal, &end, nullptr);
}

namespace {

// Waits for child and ends as it ended: its exit status, or the same signal.
[[noreturn]] void EndAsChildEnds(pid_t child, int lostStatus)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) ::_exit(lostStatus);
    }
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    const struct rlimit noCore {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(lostStatus);
}

}  // namespace

WallPlace EnterOwnPlace(const char* folder, int pipeFd, int lostStatus)
{
    WallPlace place;
    int flags = kWallNamespaces;
    if (::unshare(flags) != 0) {
        // without an unprivileged user namespace, a caller that may make the
        // others (root) still gets them
        place.error = errno;
        flags &= ~CLONE_NEWUSER;
        if (::unshare(flags) != 0) flags = 0;
    }
    place.namespaces = flags;
    if ((flags & CLONE_NEWNS) != 0) {
        // nothing mounted here reaches the host, whatever the host's mounts
        // propagate; then the private folder is all there is to see
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        place.ownRoot = ::chroot(folder) == 0 && ::chdir("/") == 0;
    }
    if ((flags & CLONE_NEWPID) != 0) {
        const pid_t reader = ::fork();
        if (reader < 0) {
            place.namespaces &= ~CLONE_NEWPID;
            return place;
        }
        if (reader > 0) {
            ::close(pipeFd);
            EndAsChildEnds(reader, lostStatus);
        }
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // a parent killed before the request sends no signal; it dies only
        // when the importer has, whose end of the pipe is then closed
        struct pollfd end {
            pipeFd, POLLOUT, 0
        };
        if (::poll(&end, 1, 0) == 1 && (end.revents & POLLERR) != 0) ::_exit(lostStatus);
    }
    return place;
}

std::string NamespaceNames(int flags)
{
    std::vector<const char*> names;
    for (const auto& [flag, name] : {std::pair{CLONE_NEWUSER, "user"},
                                     {CLONE_NEWNS, "mount"},
                                     {CLONE_NEWPID, "PID"},
                                     {CLONE_NEWNET, "network"},
                                     {CLONE_NEWIPC, "IPC"}}) {
        if ((flags & flag) != 0) names.push_back(name);
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text.empty() ? "no" : text;
}

bool InstallCallFilter(int pipeFd, std::string& error)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = std::string("no_new_privs cannot be set: ") + std::strerror(errno);
        return false;
    }
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr) {
        error = "seccomp_init failed";
        return false;
    }
    int rc = 0;
    const auto rule = [&](std::uint32_t action, const char* name,
                          std::initializer_list<scmp_arg_cmp> args) {
        const int nr = ::seccomp_syscall_resolve_name(name);
        if (nr == __NR_SCMP_ERROR) return;  // not a call of this architecture
        const int result =
            ::seccomp_rule_add_array(filter, action, nr, static_cast<unsigned>(args.size()),
                                     args.size() > 0 ? args.begin() : nullptr);
        if (result != 0 && rc == 0) rc = result;
    };
    const std::uint64_t self = static_cast<std::uint64_t>(::getpid());
    const std::uint64_t pipe = static_cast<std::uint64_t>(pipeFd);
    for (const AllowedCall& call : kAllowedCalls) {
        const std::string_view name = call.name;
        if (name == "openat") {
            rule(SCMP_ACT_ALLOW, call.name, {SCMP_A2(SCMP_CMP_MASKED_EQ, kWritingOpenFlags, 0)});
        } else if (name == "open") {
            rule(SCMP_ACT_ALLOW, call.name, {SCMP_A1(SCMP_CMP_MASKED_EQ, kWritingOpenFlags, 0)});
        } else if (name == "write" || name == "writev") {
            rule(SCMP_ACT_ALLOW, call.name, {SCMP_A0(SCMP_CMP_EQ, pipe)});
            rule(SCMP_ACT_ERRNO(EBADF), call.name, {SCMP_A0(SCMP_CMP_NE, pipe)});
        } else if (name == "mmap" || name == "mprotect") {
            rule(SCMP_ACT_ALLOW, call.name, {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
            rule(SCMP_ACT_ERRNO(EPERM), call.name,
                 {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC)});
        } else if (name == "prlimit64") {
            rule(SCMP_ACT_ALLOW, call.name, {SCMP_A2(SCMP_CMP_EQ, 0)});
            rule(SCMP_ACT_ERRNO(EPERM), call.name, {SCMP_A2(SCMP_CMP_NE, 0)});
        } else if (name == "kill" || name == "tgkill" || name == "tkill") {
            // single-threaded: the one thread's id is the process's
            rule(SCMP_ACT_ALLOW, call.name, {SCMP_A0(SCMP_CMP_EQ, self)});
        } else if (name == "ioctl") {
            rule(SCMP_ACT_ERRNO(ENOTTY), call.name, {});
        } else if (name == "fcntl") {
            for (const int command : {F_GETFD, F_SETFD, F_GETFL, F_SETFL})
                rule(SCMP_ACT_ALLOW, call.name,
                     {SCMP_A1(SCMP_CMP_EQ, static_cast<std::uint64_t>(command))});
        } else {
            rule(SCMP_ACT_ALLOW, call.name, {});
        }
    }
    // the new way to open: its flags sit in a structure the filter cannot
    // see, so it fails as if unknown and callers fall back to openat
    rule(SCMP_ACT_ERRNO(ENOSYS), "openat2", {});
    if (rc == 0) rc = ::seccomp_load(filter);
    ::seccomp_release(filter);
    if (rc != 0) {
        error = std::string("the seccomp filter cannot be installed: ") + std::strerror(-rc);
        return false;
    }
    return true;
}
