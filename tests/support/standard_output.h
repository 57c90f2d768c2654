// Standard output sent elsewhere for a while: dropped (the benchmarks keep
// the model's messages off their report, the fuzz pipeline keeps a second
// reading of a file from adding to what the run itself wrote), captured
// (the quiet loader), or sent to standard error (death tests).
#pragma once

#include <functional>
#include <string>

namespace testsupport {

// While alive, standard output goes to a file of its own; what was written
// before is flushed first, and the old output comes back at the end.
class CStdoutRedirect {
public:
    CStdoutRedirect(const CStdoutRedirect&) = delete;
    CStdoutRedirect& operator=(const CStdoutRedirect&) = delete;

protected:
    // Takes over fd, which is closed at the end.
    explicit CStdoutRedirect(int fd);
    ~CStdoutRedirect();
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    int saved_ = -1;
};

// Standard output to /dev/null.
class CQuietStdout : CStdoutRedirect {
public:
    CQuietStdout();
};

// Standard output to a file in memory, read back by Text.
class CCapturedStdout : CStdoutRedirect {
public:
    CCapturedStdout();
    // Everything written to standard output since this object was made.
    std::string Text() const;
};

// Runs fn with standard output sent to standard error, so that a death
// test can match the error line the system writes to standard output.
void WithStdoutOnStderr(const std::function<void()>& fn);

}  // namespace testsupport
