#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "text_file.h"

extern char** environ;

namespace testsupport {

using Clock = std::chrono::steady_clock;

bool WaitFor(std::chrono::milliseconds timeout, const std::function<bool()>& ready)
{
    // The condition is tested before the deadline, so ready runs at least once even with a zero
    // timeout.
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        if (ready()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

namespace {

// An anonymous file in memory, closed on exec (the child gets its copies
// through dup2, which clears the flag).
int MemoryFile(const char* name)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
    return fd;
}

// This process's environment with the options' changes.
std::vector<std::string> ChildEnvironment(const ProcessOptions& options)
{
    // Compares the whole name: PATH=/bin matches PATH but not PAT, since the character after the
    // name must be the equals sign.
    const auto named = [](const std::string& entry, const std::string& name) {
        return entry.size() > name.size() && entry[name.size()] == '=' &&
               entry.compare(0, name.size(), name) == 0;
    };
    // Names about to be set are dropped along with the unset ones, so an inherited entry cannot
    // stand beside its replacement. Setting A=2 removes an inherited A=1 before A=2 is appended.
    std::vector<std::string> drop = options.unset;
    for (const std::string& entry : options.env) drop.push_back(entry.substr(0, entry.find('=')));
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const bool dropped = std::any_of(drop.begin(), drop.end(), [&](const std::string& name) {
            return named(text, name);
        });
        if (!dropped) env.push_back(text);
    }
    env.insert(env.end(), options.env.begin(), options.env.end());
    return env;
}

// The pointers refer into texts, which must outlive them and stay unchanged. The closing null
// marks the end of the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

CChildProcess::CChildProcess(const std::vector<std::string>& args, const ProcessOptions& options)
    : outFd(MemoryFile("stdout")), errFd(MemoryFile("stderr"))
{
    int inFd = -1;
    if (!options.input.empty()) {
        inFd = MemoryFile("stdin");
        for (std::size_t done = 0; done < options.input.size();) {
            const ssize_t wrote =
                write(inFd, options.input.data() + done, options.input.size() - done);
            if (wrote <= 0) throw std::system_error(errno, std::generic_category(), "write");
            done += static_cast<std::size_t>(wrote);
        }
        lseek(inFd, 0, SEEK_SET);
    }
    // Everything the child needs is made before the fork.
    std::vector<std::string> argText = args;
    std::vector<std::string> envText = ChildEnvironment(options);
    const std::vector<char*> argv = Pointers(argText);
    const std::vector<char*> envp = Pointers(envText);
    const pid_t parent = getpid();
    pid = fork();
    if (pid != 0) {
        if (inFd >= 0) close(inFd);
        return;
    }

    // the child: never outlive the test
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(inFd >= 0 ? inFd : null, 0);
    dup2(options.stdoutFd >= 0 ? options.stdoutFd : outFd, 1);
    dup2(errFd, 2);
    const int keep = options.keepFd > 2 ? options.keepFd : -1;
    if (keep < 0) {
        close_range(3, ~0U, 0);
    } else {
        if (keep > 3) close_range(3, static_cast<unsigned>(keep) - 1, 0);
        close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
    }
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(127);
    if (options.fileSizeLimit >= 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                           static_cast<rlim_t>(options.fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const ResourceLimit& limit : options.limits) {
        const rlimit value{static_cast<rlim_t>(limit.soft), static_cast<rlim_t>(limit.hard)};
        if (setrlimit(static_cast<__rlimit_resource_t>(limit.resource), &value) != 0) _exit(127);
    }
    if (!options.defaultSignals.empty()) {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int number : options.defaultSignals) {
            signal(number, SIG_DFL);
            sigaddset(&blocked, number);
        }
        sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
    }
    if (argv[0] != nullptr) execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

CChildProcess::~CChildProcess()
{
    // The pid test matters: kill with -1 would signal every process this one may signal.
    if (pid > 0 && !reaped) {
        kill(pid, SIGTERM);
        if (!WaitExit(std::chrono::milliseconds(2000))) Stop(SIGKILL);
    }
    close(outFd);
    close(errFd);
}

std::optional<int> CChildProcess::WaitExit(std::chrono::milliseconds timeout)
{
    if (pid <= 0) return std::nullopt;
    // Short programs end within milliseconds: look again soon at first.
    const Clock::time_point deadline = Clock::now() + timeout;
    // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, each cut short to whatever time is left.
    auto pause = std::chrono::milliseconds(1);
    while (Running()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    if (!reaped) return std::nullopt;
    return status;
}

bool CChildProcess::Running()
{
    if (pid <= 0 || reaped) return false;
    // With WNOHANG, waitpid returns 0 while the child runs. Once it returns the pid, the system
    // may give that number to another process, so reaped must block further use of it.
    if (waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    return !reaped;
}

void CChildProcess::Stop(int signal)
{
    if (pid <= 0 || reaped) return;
    kill(pid, signal);
    // This wait has no time limit, so the signal has to be one that ends the child.
    if (waitpid(pid, &status, 0) == pid) reaped = true;
}

std::string CChildProcess::Output() const { return ReadOpenFile(outFd); }

std::string CChildProcess::Errors() const { return ReadOpenFile(errFd); }

RunResult Run(const std::vector<std::string>& args, const ProcessOptions& options,
              std::chrono::milliseconds timeout)
{
    CChildProcess child(args, options);
    RunResult result;
    const std::optional<int> status = child.WaitExit(timeout);
    if (!status) {
        // Stop also reaps, so the child has finished writing when its streams are read below.
        child.Stop(SIGKILL);
        result.timedOut = true;
    } else if (WIFEXITED(*status)) {
        result.status = WEXITSTATUS(*status);
    }
    result.out = child.Output();
    result.err = child.Errors();
    return result;
}

}  // namespace testsupport
