#include "base/removal_on_signal.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <mutex>

namespace field {

namespace {

// The handler may run on any thread, so it finds what to remove in
// lock-free atomics; the rest is kept under g_registry.

// At most every signal number; filled once (SIGRTMIN is known only at run
// time), before any handler can run.
struct SignalList {
    SignalList()
    {
        for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2,
                           SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPWR})
            signals[count++] = signal;
        for (int signal = SIGRTMIN; signal <= SIGRTMAX && count < NSIG; ++signal)
            signals[count++] = signal;
    }
    int signals[NSIG] = {};
    int count = 0;
};

const SignalList& TheSignals()
{
    static const SignalList list;
    return list;
}

enum Phase : int {
    kIdle,      // no path, or one that does not exist: a signal leaves it alone
    kCreating,  // being made: a signal waits until it is known whether the path exists
    kExists,    // a signal removes the path first
};

struct Removal {
    std::atomic<int> phase{kIdle};
    std::atomic<const char*> path{nullptr};
    std::atomic<bool> folder{false};
};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

Removal g_removals[CRemovalOnSignal::kMaxRemovals];
std::atomic<int> g_pendingSignal{0};

std::mutex g_registry;
bool g_taken[CRemovalOnSignal::kMaxRemovals] = {};
int g_takenCount = 0;
// The dispositions in place before the handler, by signal number, each
// written before the handler is installed and only read while it is.
struct sigaction g_before[NSIG];
bool g_installed[NSIG] = {};

// The files directly in the folder, then the folder. unlinkat refuses
// folders ("." and ".." among them), which stay.
void RemoveFolder(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        alignas(struct dirent64) char entries[4096];
        ssize_t got = 0;
        while ((got = ::getdents64(fd, entries, sizeof entries)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                at += entry->d_reclen;
                ::unlinkat(fd, entry->d_name, 0);
            }
        }
        ::close(fd);
    }
    ::rmdir(path);
}

// Every path that exists, the files first, then the folders, each left
// alone afterwards.
void RemoveAll()
{
    for (const bool folders : {false, true}) {
        for (Removal& removal : g_removals) {
            if (removal.phase.load() != kExists || removal.folder.load() != folders) continue;
            const char* path = removal.path.load();
            if (folders) {
                RemoveFolder(path);
            } else {
                ::unlink(path);
            }
            removal.phase.store(kIdle);
        }
    }
}

// Hands the signal to the disposition from before, as if it had never been
// caught here; with the default one, that ends the process as the signal
// does. When a handler from before returns, this one is put back.
void PassOn(int signal)
{
    struct sigaction ours {};
    ::sigaction(signal, &g_before[signal], &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::sigaction(signal, &ours, nullptr);
}

extern "C" void OnRemovingSignal(int signal)
{
    const int savedErrno = errno;
    bool creating = false;
    for (const Removal& removal : g_removals)
        creating = creating || removal.phase.load() == kCreating;
    if (creating) {
        g_pendingSignal.store(signal);
    } else {
        RemoveAll();
        PassOn(signal);
    }
    errno = savedErrno;
}

// Under g_registry, for the first path named.
void InstallHandler()
{
    struct sigaction remove {};
    remove.sa_handler = OnRemovingSignal;
    remove.sa_flags = SA_RESTART;
    sigemptyset(&remove.sa_mask);
    for (int signal : RemovingSignals()) sigaddset(&remove.sa_mask, signal);
    for (int signal : RemovingSignals()) {
        ::sigaction(signal, nullptr, &g_before[signal]);
        // an ignored signal stays ignored (a program run by nohup)
        g_installed[signal] =
            (g_before[signal].sa_flags & SA_SIGINFO) != 0 || g_before[signal].sa_handler != SIG_IGN;
        if (g_installed[signal]) ::sigaction(signal, &remove, nullptr);
    }
}

// Under g_registry, after the last path.
void RestoreDispositions()
{
    for (int signal : RemovingSignals()) {
        if (g_installed[signal]) ::sigaction(signal, &g_before[signal], nullptr);
        g_installed[signal] = false;
    }
}

}  // namespace

std::span<const int> RemovingSignals()
{
    const SignalList& list = TheSignals();
    return {list.signals, static_cast<std::size_t>(list.count)};
}

CRemovalOnSignal::CRemovalOnSignal(const char* path, Kind kind)
{
    const std::lock_guard<std::mutex> lock(g_registry);
    for (int slot = 0; slot < kMaxRemovals && slot_ < 0; ++slot)
        if (!g_taken[slot]) slot_ = slot;
    assert(slot_ >= 0 && "more paths named at once than kMaxRemovals");
    if (slot_ < 0) return;
    g_taken[slot_] = true;
    Removal& removal = g_removals[slot_];
    removal.folder.store(kind == Kind::kFolder);
    removal.path.store(path);
    removal.phase.store(kCreating);
    if (g_takenCount++ == 0) InstallHandler();
}

CRemovalOnSignal::~CRemovalOnSignal()
{
    if (slot_ < 0) return;
    const std::lock_guard<std::mutex> lock(g_registry);
    Gone();
    g_removals[slot_].path.store(nullptr);
    g_taken[slot_] = false;
    if (--g_takenCount == 0) RestoreDispositions();
}

bool CRemovalOnSignal::Created(bool exists)
{
    if (slot_ < 0) return true;
    g_removals[slot_].phase.store(exists ? kExists : kIdle);
    const int signal = g_pendingSignal.exchange(0);
    if (signal == 0) return true;
    RemoveAll();
    PassOn(signal);
    return false;
}

void CRemovalOnSignal::Gone()
{
    if (slot_ >= 0) g_removals[slot_].phase.store(kIdle);
}

pid_t ForkWithoutRemovals()
{
    sigset_t ending;
    sigset_t before;
    sigemptyset(&ending);
    for (int signal : RemovingSignals()) sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int signal : RemovingSignals())
            if (g_installed[signal]) ::sigaction(signal, &g_before[signal], nullptr);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return pid;
}

}  // namespace field
