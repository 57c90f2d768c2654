/*
 * Points the standard output descriptor at another file and puts it back on destruction. stdout is
 * flushed before each switch, because buffered text goes wherever the descriptor points when it is
 * flushed. The derived classes only choose the target file.
 */
#include "standard_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "text_file.h"

namespace testsupport {

CStdoutRedirect::CStdoutRedirect(int fd) : fd_(fd)
{
    std::fflush(stdout);
    saved_ = ::dup(fileno(stdout));
    if (fd_ >= 0) ::dup2(fd_, fileno(stdout));
}

CStdoutRedirect::~CStdoutRedirect()
{
    std::fflush(stdout);
    if (saved_ >= 0) {
        ::dup2(saved_, fileno(stdout));
        ::close(saved_);
    }
    if (fd_ >= 0) ::close(fd_);
}

CQuietStdout::CQuietStdout() : CStdoutRedirect(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}

CCapturedStdout::CCapturedStdout() : CStdoutRedirect(::memfd_create("stdout", MFD_CLOEXEC)) {}

std::string CCapturedStdout::Text() const
{
    // Recent output may still sit in the stdio buffer and would be absent from the file.
    std::fflush(stdout);
    return ReadOpenFile(Fd());
}

void WithStdoutOnStderr(const std::function<void()>& fn)
{
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // Standard output stays on standard error after fn returns.
    fn();
}

}  // namespace testsupport
