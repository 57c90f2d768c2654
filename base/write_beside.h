// Writing a file whole or not at all: a temporary file beside it, renamed
// over it once complete. What was there before survives every failure.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace field {

// The output name that stands for standard output.
inline constexpr std::string_view kStandardOutputName = "-";

// Why an output was refused, or why WriteFileBeside did not put the file in
// place.
struct WriteFailure {
    enum class Stage {
        kRefuse,  // the output names something that is not to be replaced: a
                  // folder, a FIFO, a device, a socket, or the input itself
        kCreate,  // no temporary file could be made in the target's folder
        kWrite,   // the writer, or the flush, sync or close after it, failed
        kRename,  // the complete temporary file could not replace the target
    };
    Stage stage = Stage::kWrite;
    int error = 0;  // errno of the failure, 0 when there was none
    std::string
        text;  // a short reason, for example "cannot write the file: No space left on device"
};

// Writes into the stream it is given; false, with a short reason, when its
// own writing failed (the stream's error state is checked after it anyway).
using FileWriter = std::function<bool(std::FILE* file, std::string& reason)>;

// The descriptor of this process that an output path names, or -1 for a
// path that names a file: 1 for kStandardOutputName, and N for /dev/fd/N,
// /proc/self/fd/N, /proc/PID/fd/N with this process's PID, and the links to
// them (/dev/stdout is 1, /dev/stderr 2). Such a path is written as
// kStandardOutputName is, to the descriptor, so that "/dev/stdout >> log"
// adds to the log instead of replacing it; a program sends its own lines to
// standard error when this is 1.
int OutputDescriptor(const std::string& path);

// For a program that reads inputPath and writes path: whether path may be
// written, asked before anything is read. False, with failure (stage
// kRefuse), when path (through any symbolic links) names something that
// exists and is not a regular file, or the very file that inputPath names
// (the same device and inode, so also through a link of either kind), or
// when it leads through a symbolic link that the protected-symlinks rule
// forbids (see WriteFileBeside). A descriptor (OutputDescriptor) is refused
// only when it is inputPath's file. An inputPath that names no file is no
// reason to refuse.
bool CheckOutputFile(const std::string& path, const std::string& inputPath, WriteFailure& failure);

// Writes path through write. kStandardOutputName, and any path naming a
// descriptor (OutputDescriptor), writes to that descriptor (flushed; nothing
// is renamed). Any other path is written into a new temporary file
// ".<name>.XXXXXX" beside the file it names, flushed, synced and closed,
// then renamed over that file in one step. A symbolic link is followed to
// the file it ends at (which need not exist yet): the link stays and that
// file is replaced, from a temporary file in that file's folder. A link that
// lies in a sticky folder everyone may write (such as /tmp) is followed only
// when it belongs to this user or to the folder's owner, as the kernel's
// protected_symlinks rule has it, whether or not that rule is switched on:
// any other is refused (stage kRefuse, error EACCES). A target that exists
// and is not a regular file is refused (stage kRefuse); one that is keeps
// its permission bits, and a new one gets the usual permissions of a new
// file.
//
// True when the whole file is in place. Otherwise false with failure filled
// in, the temporary file removed and the target as it was before. What the
// writer throws goes on to the caller, after the same removal. While the
// temporary file exists, every ending signal (RemovingSignals, unless
// ignored) removes it and then takes its course as before (for a program
// that set none, ending it with the signal's usual status), and SIGXFSZ is
// ignored, so
// that a write beyond the file-size limit fails on the normal path. One
// call at a time in a process: concurrent calls wait for each other.
bool WriteFileBeside(const std::string& path, const FileWriter& write, WriteFailure& failure);

}  // namespace field
