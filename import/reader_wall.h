// The wall around the process that reads a mesh for quenmark-import: where
// it runs and what it may ask of the kernel. It starts from nothing allowed
// and adds what reading a mesh needs, since the reader is Gmsh's code on a
// hostile file: a memory-corruption bug in a reader hands the file's author
// whatever the process may do.
//
// Where it runs: new user, mount, PID, network and IPC namespaces, where the
// kernel makes them (unprivileged user namespaces, or a caller that may make
// the others itself), with the private folder as its root, so that it sees
// no file of the host but the copy it reads, no other process, no network
// and no shared memory, and ends every process it could have started when
// it ends (it is the first process of its PID namespace). Where the kernel
// makes none, the system-call filter alone confines it.
//
// What it may ask: a seccomp allow list (kAllowedCalls) with
// PR_SET_NO_NEW_PRIVS. Any call outside it kills the process at once
// (SIGSYS), so that an attack ends the reading instead of trying the next
// way: io_uring, pidfd_open and pidfd_getfd, mount and the new mount API,
// ptrace, process creation, sockets, and every file creation or change are
// all outside it.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>

// The namespaces the reading process asks for.
inline constexpr int kWallNamespaces =
    CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC;

// Where the reading process ended up.
struct WallPlace {
    int namespaces = 0;    // the CLONE_NEW* flags of the namespaces it runs in
    int error = 0;         // errno of the request for all of kWallNamespaces, when it failed
    bool ownRoot = false;  // the private folder is its root folder
    bool known = false;    // for the importer: the reading process reported it
};

// Moves the calling process, a single-threaded child of the importer whose
// only descriptor is pipeFd, into namespaces of its own (all of
// kWallNamespaces, or those without a user namespace when only a privileged
// caller's request succeeds, or none) and makes folder its root. A new PID
// namespace takes effect for the children of the caller only, so the
// caller then forks: the new process, the first of that namespace, returns
// (ending with its parent), and the caller waits for it and ends as it ends
// (its exit status, or the same signal), without returning. lostStatus is
// the caller's exit status when that wait fails.
WallPlace EnterOwnPlace(const char* folder, int pipeFd, int lostStatus);

// One system call the reading process may make, and why it needs it.
struct AllowedCall {
    const char* name;
    const char* why;
};

// The allow list (the conditions on the arguments of some are in
// InstallCallFilter).
std::span<const AllowedCall> AllowedCalls();

// Installs the allow list on the calling process, whose only descriptor for
// writing is pipeFd: PR_SET_NO_NEW_PRIVS, then the seccomp filter. False,
// with error, when either cannot be set.
bool InstallCallFilter(int pipeFd, std::string& error);

// "user, mount, PID, network and IPC namespaces", for the namespaces of flags.
std::string NamespaceNames(int flags);

// The reading process, when a signal that it raised itself would be lost:
// the first process of a PID namespace ignores the signals it sends itself
// unless it handles them. abort() and the CPU-time limit's SIGXCPU are
// handled by ending the process with kExitOnSignal + the signal's number,
// which the importer reads back as that signal.
inline constexpr int kExitOnSignal = 192;
void EndOnOwnSignals();
