// Paths removed by the signals that end a program: files, and folders with
// the files in them, all that are named at the time; a handler of the
// program's own still called; a forked child that removes nothing of its
// parent's.
#include "base/removal_on_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_folder.h"
#include "text_file.h"

namespace {

namespace fs = std::filesystem;
using field::CRemovalOnSignal;
using testsupport::TempFolder;

// A folder with two files in it, and a file beside it.
struct Paths {
    explicit Paths(const TempFolder& base)
        : folder(base.Path("private")), file(base.Path("temporary"))
    {
        fs::create_directory(folder);
        testsupport::WriteText(folder + "/input.msh", "copy\n");
        testsupport::WriteText(folder + "/other", "x\n");
        testsupport::WriteText(file, "half\n");
    }
    std::string folder;
    std::string file;
};

void NoCoreDump()
{
    const struct rlimit none {
        0, 0
    };
    setrlimit(RLIMIT_CORE, &none);
}

class RemovalOnSignal : public testing::TestWithParam<int> {};

TEST_P(RemovalOnSignal, RemovesEveryPathNamedThenEndsAsTheSignalDoes)
{
    const int signal = GetParam();
    const TempFolder base;
    const Paths paths(base);
    EXPECT_EXIT(
        {
            NoCoreDump();
            std::signal(signal, SIG_DFL);
            CRemovalOnSignal folder(paths.folder.c_str(), CRemovalOnSignal::Kind::kFolder);
            folder.Created(true);
            CRemovalOnSignal file(paths.file.c_str(), CRemovalOnSignal::Kind::kFile);
            file.Created(true);
            raise(signal);
            std::exit(0);
        },
        testing::KilledBySignal(signal), "");
    EXPECT_TRUE(fs::is_empty(base.path));
}

// A signal while a path is being made waits until it is known whether the
// path exists, then removes it.
TEST_P(RemovalOnSignal, ASignalWhileAPathIsMadeWaitsForIt)
{
    const int signal = GetParam();
    const TempFolder base;
    const std::string file = base.Path("temporary");
    const std::string after = base.Path("after-the-signal");
    EXPECT_EXIT(
        {
            NoCoreDump();
            std::signal(signal, SIG_DFL);
            CRemovalOnSignal removal(file.c_str(), CRemovalOnSignal::Kind::kFile);
            raise(signal);
            testsupport::WriteText(after, "went on\n");
            testsupport::WriteText(file, "made\n");
            removal.Created(true);
            std::exit(0);
        },
        testing::KilledBySignal(signal), "");
    EXPECT_TRUE(fs::exists(after));
    EXPECT_FALSE(fs::exists(file));
}

int g_caught = 0;
void Catch(int) { ++g_caught; }

// A handler of the program's own gets the signal once, after the paths are
// gone, and is in place again when the last removal ends.
TEST_P(RemovalOnSignal, AHandlerFromBeforeGetsTheSignalAfterTheRemovals)
{
    const int signal = GetParam();
    const TempFolder base;
    const Paths paths(base);
    g_caught = 0;
    void (*before)(int) = std::signal(signal, Catch);
    {
        CRemovalOnSignal folder(paths.folder.c_str(), CRemovalOnSignal::Kind::kFolder);
        folder.Created(true);
        CRemovalOnSignal file(paths.file.c_str(), CRemovalOnSignal::Kind::kFile);
        file.Created(true);
        raise(signal);
        EXPECT_EQ(1, g_caught);
        EXPECT_TRUE(fs::is_empty(base.path));
    }
    EXPECT_EQ(&Catch, std::signal(signal, before));
}

// An ignored signal (a program run by nohup) stays ignored.
TEST_P(RemovalOnSignal, AnIgnoredSignalStaysIgnored)
{
    const int signal = GetParam();
    const TempFolder base;
    const Paths paths(base);
    void (*before)(int) = std::signal(signal, SIG_IGN);
    {
        CRemovalOnSignal folder(paths.folder.c_str(), CRemovalOnSignal::Kind::kFolder);
        folder.Created(true);
        raise(signal);
    }
    EXPECT_EQ(SIG_IGN, std::signal(signal, before));
    EXPECT_TRUE(fs::exists(paths.folder + "/input.msh"));
}

// A child forked while a folder is named: the signal ends the child as it
// would have before, and the parent's folder stays.
TEST_P(RemovalOnSignal, AForkedChildRemovesNothingOfItsParent)
{
    const int signal = GetParam();
    const TempFolder base;
    const Paths paths(base);
    void (*before)(int) = std::signal(signal, SIG_DFL);
    {
        CRemovalOnSignal folder(paths.folder.c_str(), CRemovalOnSignal::Kind::kFolder);
        folder.Created(true);
        const pid_t child = field::ForkWithoutRemovals();
        if (child == 0) {
            NoCoreDump();
            raise(signal);
            _exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(fs::exists(paths.folder + "/input.msh"));
    }
    std::signal(signal, before);
}

// Every ending signal: SIGQUIT and SIGXCPU end a program with a core dump,
// which the limit keeps from being written.
INSTANTIATE_TEST_SUITE_P(EndingSignals, RemovalOnSignal,
                         testing::ValuesIn(field::RemovingSignals().begin(),
                                           field::RemovingSignals().end()),
                         [](const testing::TestParamInfo<int>& row) {
                             const char* name = sigabbrev_np(row.param);
                             return name != nullptr ? std::string(name)
                                                    : "RT" + std::to_string(row.param);
                         });

}  // namespace
