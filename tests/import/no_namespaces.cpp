// no_namespaces PROGRAM ARGS...: runs the program where the kernel makes no
// namespaces (unshare fails with EPERM, as where unprivileged user
// namespaces are switched off), under a seccomp filter of its own that
// allows everything else.
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) return 127;
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(unshare), 0) != 0 ||
        seccomp_load(filter) != 0) {
        std::perror("no_namespaces");
        return 127;
    }
    seccomp_release(filter);
    execv(argv[1], argv + 1);
    std::perror("no_namespaces");
    return 127;
}
