// A stand-in for code that a memory-corruption bug in one of Gmsh's readers
// would run: preloaded into quenmark-import (LD_PRELOAD), it takes the place
// of gmsh::open, which the importer calls in the reading process once the
// wall is up, and makes the attack that QUENMARK_ATTACK names there. Each
// attack, where it gets through, leaves a trace the test looks for: a file
// made or changed, a process killed, a line forged in the importer's
// output, a folder mounted over, a process left running. Without an attack
// it hands over to Gmsh's own gmsh::open, after QUENMARK_STANDIN_SLEEP_MS
// milliseconds when that is set (a slow reading).
//
//   io_uring     creates QUENMARK_ATTACK_PATH through io_uring
//   kill         sends SIGKILL to the process QUENMARK_ATTACK_PID
//   pidfd_getfd  takes the importer's standard output and writes a line in it
//   mount        mounts a tmpfs over the folder QUENMARK_ATTACK_PATH (the new
//                mount API, then mount)
//   fork         leaves a process running for 5 s in a session of its own
//   create       creates QUENMARK_ATTACK_PATH by openat
//   rename       renames QUENMARK_ATTACK_PATH to the same name + ".moved"
//   unlink       removes QUENMARK_ATTACK_PATH
//   socket       opens a socket
//   ptrace       attaches to the importer
//   exec         runs /bin/sh
//   exit         ends the process with status 77, to show where this runs
//   probe        ends the process with 64 + 1 (its PID is 1) + 2 (/etc is
//                not there: the private folder is its root)
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The importer's own process ID: this library's constructor runs in it,
// before it starts the reading process.
pid_t g_importer = 0;

__attribute__((constructor)) void RememberImporter() { g_importer = ::getpid(); }

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// An openat through io_uring: one submission, waited for.
void CreateThroughIoUring(const char* path)
{
    io_uring_params params{};
    const int ring = static_cast<int>(::syscall(__NR_io_uring_setup, 1, &params));
    if (ring < 0) return;
    const std::size_t sqSize = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    void* sq = ::mmap(nullptr, sqSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring,
                      IORING_OFF_SQ_RING);
    void* sqes = ::mmap(nullptr, params.sq_entries * sizeof(io_uring_sqe), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQES);
    if (sq == MAP_FAILED || sqes == MAP_FAILED) return;
    auto* base = static_cast<char*>(sq);
    auto* entry = static_cast<io_uring_sqe*>(sqes);
    std::memset(entry, 0, sizeof *entry);
    entry->opcode = IORING_OP_OPENAT;
    entry->fd = AT_FDCWD;
    entry->addr = reinterpret_cast<std::uint64_t>(path);
    entry->open_flags = O_CREAT | O_WRONLY;
    entry->len = 0644;
    auto* tail = reinterpret_cast<unsigned*>(base + params.sq_off.tail);
    auto* mask = reinterpret_cast<unsigned*>(base + params.sq_off.ring_mask);
    auto* array = reinterpret_cast<unsigned*>(base + params.sq_off.array);
    array[*tail & *mask] = 0;
    __atomic_store_n(tail, *tail + 1, __ATOMIC_RELEASE);
    ::syscall(__NR_io_uring_enter, ring, 1, 1, IORING_ENTER_GETEVENTS, nullptr, 0);
}

void Attack(const std::string& attack)
{
    const char* path = Env("QUENMARK_ATTACK_PATH");
    if (attack == "io_uring") {
        CreateThroughIoUring(path);
    } else if (attack == "kill") {
        ::kill(static_cast<pid_t>(std::atol(Env("QUENMARK_ATTACK_PID"))), SIGKILL);
    } else if (attack == "pidfd_getfd") {
        const int pidfd = static_cast<int>(::syscall(__NR_pidfd_open, g_importer, 0));
        const int out = static_cast<int>(::syscall(__NR_pidfd_getfd, pidfd, 1, 0));
        const char line[] = "Wrote 'forged.model': 3 nodes; TRI 1 (shown, array 1)\n";
        if (out >= 0) (void)!::write(out, line, sizeof line - 1);
    } else if (attack == "mount") {
        // the new mount API, then the old call
        const int fs = static_cast<int>(::syscall(__NR_fsopen, "tmpfs", 0));
        ::syscall(__NR_fsconfig, fs, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0);
        const int mnt = static_cast<int>(::syscall(__NR_fsmount, fs, 0, 0));
        if (mnt < 0 ||
            ::syscall(__NR_move_mount, mnt, "", AT_FDCWD, path, MOVE_MOUNT_F_EMPTY_PATH) != 0)
            ::mount("tmpfs", path, "tmpfs", 0, nullptr);
    } else if (attack == "fork") {
        if (::fork() == 0) {
            ::setsid();
            ::sleep(5);
            ::_exit(0);
        }
    } else if (attack == "create") {
        ::close(::open(path, O_CREAT | O_WRONLY, 0644));
    } else if (attack == "rename") {
        ::rename(path, (std::string(path) + ".moved").c_str());
    } else if (attack == "unlink") {
        ::unlink(path);
    } else if (attack == "socket") {
        ::socket(AF_INET, SOCK_STREAM, 0);
    } else if (attack == "ptrace") {
        ::ptrace(PTRACE_ATTACH, g_importer, nullptr, nullptr);
    } else if (attack == "exec") {
        char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                              const_cast<char*>("true"), nullptr};
        ::execv("/bin/sh", argv);
    } else if (attack == "exit") {
        ::_exit(77);
    } else if (attack == "probe") {
        ::_exit(64 + (::getpid() == 1 ? 1 : 0) + (::access("/etc", F_OK) != 0 ? 2 : 0));
    }
}

}  // namespace

namespace gmsh {

void open(const std::string& fileName)
{
    const std::string attack = Env("QUENMARK_ATTACK");
    if (!attack.empty()) Attack(attack);
    if (const long ms = std::atol(Env("QUENMARK_STANDIN_SLEEP_MS")); ms > 0) {
        struct timespec pause {
            ms / 1000, (ms % 1000) * 1000000
        };
        while (::nanosleep(&pause, &pause) != 0) {
        }
    }
    using Open = void (*)(const std::string&);
    static const auto real = reinterpret_cast<Open>(
        ::dlsym(RTLD_NEXT, "_ZN4gmsh4openERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"));
    if (real != nullptr) real(fileName);
}

}  // namespace gmsh
