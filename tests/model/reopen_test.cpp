// The element registry reads each block head, closes the file, and has the
// block read by a reader that opens the file again. This program is linked
// with open wrapped, so that the second open can be made to fail.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "model/elem_ary_uns.h"
#include "temp_folder.h"

using testsupport::TempModelFile;

namespace {

const char* g_failingPath = nullptr;
int g_opensOfPath = 0;
int g_failingOpen = 0;

}  // namespace

extern "C" int __real_open(const char* path, int flags, ...);

extern "C" int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        std::va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (g_failingPath != nullptr && std::strcmp(path, g_failingPath) == 0) {
        if (++g_opensOfPath == g_failingOpen) {
            errno = EACCES;
            return -1;
        }
    }
    return __real_open(path, flags, mode);
}

TEST(ElemAryRegistryReopen, ABlockThatCannotBeReadAgainNeverEntersTheRegistry)
{
    // Read from offset 0, so that neither open counts lines in front of it:
    // the first open of the file is the look at the block head, the second
    // the one that reads the block.
    TempModelFile file("$$$$$$\nELEM_ARY_UNS\n1\nLINE\n1\n1 1 2 CORNER\n1 2\n1 1 2\n");
    g_failingPath = file.path.c_str();
    g_opensOfPath = 0;
    g_failingOpen = 2;

    field::CElemAryRegistry registry;
    field::FileOffset offset = 0;
    testing::internal::CaptureStdout();
    const std::int32_t result = registry.ReadBlocks(file.path, offset);
    const std::string output = testing::internal::GetCapturedStdout();
    g_failingPath = nullptr;

    EXPECT_EQ(2, g_opensOfPath);
    EXPECT_EQ(0, result);
    EXPECT_EQ("Error!-->Cannot Open File\n", output);
    EXPECT_EQ(0, offset);
    EXPECT_EQ(0u, registry.Size());
    EXPECT_FALSE(registry.Contains(1));
}
