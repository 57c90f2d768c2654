// Child processes for the tests: a program run to its end with both of its
// output streams captured, or one left running (an X server, the viewer's
// window) until its owner ends it. No shell stands between: each argument
// reaches the program as given, so nothing is ever quoted.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A limit set in the child before it starts the program (setrlimit).
struct ResourceLimit {
    int resource = 0;  // RLIMIT_...
    unsigned long long soft = 0;
    unsigned long long hard = 0;
};

// What a child runs with besides its arguments.
struct ProcessOptions {
    std::vector<std::string> env;    // "NAME=value" entries set in the child's environment
    std::vector<std::string> unset;  // names taken out of it
    std::string folder;              // working folder; empty: this process's
    std::string input;               // the bytes on standard input (none: /dev/null)
    // The largest file the child may write, in bytes, with SIGXFSZ ignored
    // so that the write fails instead of ending the child; -1: no limit.
    // Its captured output streams count as files too.
    long long fileSizeLimit = -1;
    int keepFd = -1;  // a descriptor of this process the child keeps open
    // A descriptor of this process that is the child's standard output
    // instead of the captured stream (a log opened to append); -1: captured.
    int stdoutFd = -1;
    // Signals set back to their default action, and not blocked, in the
    // child before it starts the program: an ignored signal stays ignored
    // across exec, as SIGINT is in a job that a shell starts in the
    // background. SIGXFSZ here undoes what fileSizeLimit sets.
    std::vector<int> defaultSignals;
    std::vector<ResourceLimit> limits;
};

// No core file, for a child that a signal ends with a core dump (SIGQUIT).
inline constexpr ResourceLimit kNoCoreDump{RLIMIT_CORE, 0, 0};

// A child process. Its standard output and standard error are captured
// apart, each into a file in memory that lives as long as this object. The
// child is killed when the test process dies, and ended with its owner.
class CChildProcess {
public:
    // Starts args[0], looked up in PATH, with the arguments args[1...]. A
    // program that cannot be started ends with status 127.
    explicit CChildProcess(const std::vector<std::string>& args,
                           const ProcessOptions& options = {});
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    // Ends the process if it still runs: SIGTERM, then SIGKILL after 2 s.
    ~CChildProcess();

    pid_t Pid() const { return pid; }
    // Waits up to timeout; the wait status once the process has ended.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();
    // Sends signal and reaps the process.
    void Stop(int signal);
    // What the process has written to standard output (error) so far.
    std::string Output() const;
    std::string Errors() const;

private:
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
    int outFd = -1;
    int errFd = -1;
};

// A program run to its end.
struct RunResult {
    int status = -1;  // exit status; -1 when a signal ended it or time ran out
    bool timedOut = false;
    std::string out;
    std::string err;
};

// How long Run waits for a program that does not end before it kills it.
inline constexpr std::chrono::seconds kRunTimeout{120};

// Runs the program of args (as CChildProcess) to its end and gives its exit
// status and both streams; after timeout it is killed.
RunResult Run(const std::vector<std::string>& args, const ProcessOptions& options = {},
              std::chrono::milliseconds timeout = kRunTimeout);

// Polls every 50 ms until ready() holds or timeout passes.
bool WaitFor(std::chrono::milliseconds timeout, const std::function<bool()>& ready);

}  // namespace testsupport
