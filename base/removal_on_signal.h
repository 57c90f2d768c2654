// Files and folders of a moment (a temporary file, a private folder) that
// the signals which end a program remove before they end it.
#pragma once

#include <sys/types.h>

#include <span>

namespace field {

// While alive, every ending signal (RemovingSignals, unless ignored) removes
// the path it names, and every other path named at the time, then takes its
// course as before (for a program that set none, ending it with the signal's
// usual status; a handler of the program's own is called, and the program
// goes on). At most kMaxRemovals paths are named at once in a process.
class CRemovalOnSignal {
public:
    static constexpr int kMaxRemovals = 8;

    enum class Kind {
        kFile,    // the path is unlinked
        kFolder,  // the files directly in it are unlinked, then the folder is removed
    };

    // path: the name, in a buffer that outlives this object and that mkstemp
    // or mkdtemp may still be filling in. Until Created, a signal that comes
    // waits.
    CRemovalOnSignal(const char* path, Kind kind);
    ~CRemovalOnSignal();
    CRemovalOnSignal(const CRemovalOnSignal&) = delete;
    CRemovalOnSignal& operator=(const CRemovalOnSignal&) = delete;

    // After the creation: whether the path exists. A signal that came in
    // the meantime is taken now. False when the program goes on after such
    // a signal (its handler from before returned): the path has then been
    // removed, and what it was made for is not to go on.
    bool Created(bool exists);

    // The path has been renamed or removed: a signal leaves it alone.
    void Gone();

private:
    int slot_ = -1;
};

// The signals that end a program by default and come from outside it:
// SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2,
// SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPWR and the
// real-time signals. Left out are those a fault of the
// program itself raises (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP,
// SIGSYS): a program that faults is not to run more of its own code, and
// those signals belong to the sanitizers and debuggers that catch them.
std::span<const int> RemovingSignals();

// fork(), the child free of its parent's removals: in it the ending
// signals have the dispositions from before any CRemovalOnSignal, and none
// of them reaches it before they do.
pid_t ForkWithoutRemovals();

}  // namespace field
