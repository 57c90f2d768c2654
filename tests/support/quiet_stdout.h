// Standard output sent to /dev/null for a while: the benchmarks keep the
// model's messages off their report, the fuzz pipeline keeps a second
// reading of a file from adding to what the run itself wrote.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace testsupport {

// While alive, standard output goes to /dev/null; what was written before
// is flushed first, and the old output comes back at the end.
class CQuietStdout {
public:
    CQuietStdout()
    {
        std::fflush(stdout);
        saved_ = ::dup(fileno(stdout));
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, fileno(stdout));
            ::close(null);
        }
    }
    ~CQuietStdout()
    {
        std::fflush(stdout);
        if (saved_ >= 0) {
            ::dup2(saved_, fileno(stdout));
            ::close(saved_);
        }
    }
    CQuietStdout(const CQuietStdout&) = delete;
    CQuietStdout& operator=(const CQuietStdout&) = delete;

private:
    int saved_ = -1;
};

}  // namespace testsupport
