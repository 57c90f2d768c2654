// A model file is read through one descriptor, opened once: a file renamed
// over its path while it loads (as the write-beside helper replaces files)
// gives the old model whole or the new one whole, never the nodes of one
// with the elements of the other; a file cut short while it is read, on
// whichever read it happens, ends at the readers' own line for it, never at
// a signal. This program is linked with open and
// pread wrapped, so that the rename and the cut can come at any one of the
// loading's opens and reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/parallel_rows.h"
#include "loader.h"
#include "model/elem_ary_uns.h"
#include "temp_folder.h"
#include "test_models.h"
#include "text_file.h"

namespace {

// What the wrapped calls do to the model file, at their count'th call.
struct Trap {
    std::string path;  // the model file; empty: nothing is done
    int count = 0;     // 1 for the first call
    int calls = 0;
    std::function<void()> act;

    void Call()
    {
        if (!path.empty() && ++calls == count) act();
    }
};

Trap g_onOpen;
Trap g_onRead;
int g_modelFd = -1;  // the descriptor the last open of the model file gave

}  // namespace

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" ssize_t __real_pread(int fd, void* buffer, size_t size, off_t offset);

extern "C" int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        std::va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    const bool model = !g_onOpen.path.empty() && g_onOpen.path == path;
    if (model) g_onOpen.Call();
    const int fd = __real_open(path, flags, mode);
    if (model) g_modelFd = fd;
    return fd;
}

extern "C" ssize_t __wrap_pread(int fd, void* buffer, size_t size, off_t offset)
{
    if (fd == g_modelFd) g_onRead.Call();
    return __real_pread(fd, buffer, size, offset);
}

namespace {

using testsupport::LoadQuietly;
using testsupport::TempFolder;

// What a load gives, to tell two models apart: its output, the node values
// and every element's nodes of the shown array.
struct Loaded {
    bool fatal = false;
    std::string output;
    std::vector<double> values;
    std::vector<std::uint32_t> elements;
    bool operator==(const Loaded&) const = default;
};

Loaded LoadOnce(const std::string& path)
{
    testsupport::QuietLoad result = LoadQuietly(path);
    Loaded loaded;
    loaded.fatal = result.model == nullptr;
    loaded.output = result.output;
    if (result.model != nullptr) {
        loaded.values = result.model->nodes->GetValues();
        const auto* shown = dynamic_cast<const field::CElemAry_UNS*>(result.model->elemAry);
        if (shown != nullptr) loaded.elements = shown->GetConnectivity();
        result.TearDown();
    }
    return loaded;
}

std::string Block(int nx, int ny, int nz, double dx)
{
    return testsupport::ModelText(testsupport::HexBlock(nx, ny, nz, dx, 0.0));
}

// Two models of the same layout: a block of 2 x 2 x 2 hexahedra, and one of
// 3 x 1 x 2 with other coordinates, each a file whose node block is read in
// parallel slices and serially.
class OneDescriptor : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        const bool parallel = GetParam();
        old_ = folder_.Path("model.model");
        new_ = folder_.Path("new.model");
        testsupport::WriteText(old_, Block(2, 2, 2, 0.5));
        newText_ = Block(3, 1, 2, 2.0);
        testsupport::WriteText(new_, newText_);
        oldModel_ = LoadOnce(old_);
        newModel_ = LoadOnce(new_);
        ASSERT_FALSE(oldModel_.fatal) << oldModel_.output;
        ASSERT_FALSE(newModel_.fatal) << newModel_.output;
        ASSERT_NE(oldModel_.values, newModel_.values);
        slicing_ = field::SetRowSlicing(parallel ? field::RowSlicing{0, 3}
                                                 : field::RowSlicing{SIZE_MAX, 0});
    }
    void TearDown() override
    {
        field::SetRowSlicing(slicing_);
        g_onOpen = Trap{};
        g_onRead = Trap{};
        g_modelFd = -1;
    }

    TempFolder folder_;
    std::string old_;
    std::string new_;
    std::string newText_;
    Loaded oldModel_;
    Loaded newModel_;
    field::RowSlicing slicing_{};
};

// The new model renamed over the old one's path at the k-th open of that
// path, for every open the loading could make.
TEST_P(OneDescriptor, ARenameOverThePathGivesOneModelWhole)
{
    int opens = 0;
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        testsupport::WriteText(old_, Block(2, 2, 2, 0.5));
        testsupport::WriteText(new_, newText_);
        g_onOpen = Trap{old_, k, 0, [this] { std::rename(new_.c_str(), old_.c_str()); }};
        const Loaded loaded = LoadOnce(old_);
        opens = g_onOpen.calls;
        g_onOpen = Trap{};
        EXPECT_TRUE(loaded == oldModel_ || loaded == newModel_) << loaded.output;
        EXPECT_EQ(k == 1, loaded == newModel_);
    }
    EXPECT_EQ(1, opens) << "the model file was opened more than once";
}

// The file cut short on its k-th read, for every read the loading makes:
// to the middle of its node rows, or of its element lines.
TEST_P(OneDescriptor, ACutWhileItIsReadEndsWithTheReadersLine)
{
    const std::string text = Block(2, 2, 2, 0.5);
    // the first node row follows the variable lines, the first element line
    // the descriptor line and the count line
    const std::size_t nodesAt = text.find(" disp\n") + 6;
    const std::size_t descriptor = text.find("CORNER\n");
    ASSERT_NE(std::string::npos, descriptor);
    const std::size_t elementRowsAt = text.find('\n', descriptor + 7) + 1;
    struct Cut {
        const char* name;
        std::size_t size;
    };
    const Cut cuts[] = {{"InTheNodeRows", nodesAt + 40}, {"InTheElementLines", elementRowsAt + 30}};
    for (const Cut& cut : cuts) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(cut.name) + " at read " + std::to_string(k));
            testsupport::WriteText(old_, text);
            g_modelFd = -1;
            g_onOpen = Trap{old_, 0, 0, [] {}};
            const std::string path = old_;
            const std::size_t size = cut.size;
            g_onRead = Trap{old_, k, 0, [path, size] {
                                if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
                                    std::perror("truncate");
                            }};
            const Loaded loaded = LoadOnce(old_);
            const bool cutCame = g_onRead.calls >= k;
            g_onRead = Trap{};
            g_onOpen = Trap{};
            if (!cutCame) break;  // every read of the loading has had its turn
            // a cut behind what the reads still need leaves the model whole
            if (!loaded.fatal) {
                EXPECT_EQ(oldModel_, loaded);
                continue;
            }
            EXPECT_NE(std::string::npos,
                      loaded.output.find(
                          "\nError!-->The file was cut short while it was read (line "))
                << loaded.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, OneDescriptor, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "RowsOnEveryCore" : "Serial");
                         });

}  // namespace
