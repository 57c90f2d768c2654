#include "picture/png_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <random>

#include "png_read.h"
#include "temp_folder.h"
#include "text_file.h"

namespace {

using testsupport::PngPicture;
using testsupport::ReadPngRgb;
using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteText;

// Every pixel different, so a swapped row or channel shows.
std::vector<unsigned char> Gradient(int width, int height)
{
    std::vector<unsigned char> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb.push_back(static_cast<unsigned char>(x * 40));
            rgb.push_back(static_cast<unsigned char>(y * 40));
            rgb.push_back(static_cast<unsigned char>(255 - x - y));
        }
    }
    return rgb;
}

TEST(PngWriter, WritesRgbRowsTopToBottom)
{
    TempFolder folder;
    const std::vector<unsigned char> rgb = Gradient(5, 3);
    std::string error;
    ASSERT_TRUE(WritePngRgb(folder.Path("out.png"), 5, 3, rgb, error)) << error;

    PngPicture picture;
    ASSERT_TRUE(ReadPngRgb(folder.Path("out.png"), picture, error)) << error;
    EXPECT_EQ(5, picture.width);
    EXPECT_EQ(3, picture.height);
    EXPECT_EQ(rgb, picture.rgb);
    EXPECT_EQ((std::set<std::string>{"out.png"}), folder.Names());
}

TEST(PngWriter, ReplacesAnExistingFile)
{
    TempFolder folder;
    WriteText(folder.Path("out.png"), "an older file");
    std::string error;
    ASSERT_TRUE(WritePngRgb(folder.Path("out.png"), 2, 2, Gradient(2, 2), error)) << error;
    PngPicture picture;
    EXPECT_TRUE(ReadPngRgb(folder.Path("out.png"), picture, error)) << error;
    EXPECT_EQ((std::set<std::string>{"out.png"}), folder.Names());
}

// Each case must fail with a reason, create nothing and leave what was there.
TEST(PngWriter, FailuresLeaveNoFile)
{
    struct Case {
        const char* name;
        const char* target;  // inside the test's folder
    };
    const Case cases[] = {
        {"MissingFolder", "missing/out.png"},
        {"TargetIsAFolder", "folder"},
        {"ParentIsAFile", "plain/out.png"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        std::filesystem::create_directory(folder.Path("folder"));
        WriteText(folder.Path("plain"), "text");
        const std::set<std::string> before = folder.Names();
        std::string error;
        EXPECT_FALSE(WritePngRgb(folder.Path(row.target), 4, 4, Gradient(4, 4), error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(before, folder.Names());
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path("folder")));
        EXPECT_EQ("text", ReadText(folder.Path("plain")));
    }
}

TEST(PngWriter, RefusesPixelsThatDoNotMatchTheSize)
{
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(WritePngRgb(folder.Path("out.png"), 4, 4, Gradient(4, 3), error));
    EXPECT_FALSE(WritePngRgb(folder.Path("out.png"), 0, 0, {}, error));
    EXPECT_TRUE(folder.Names().empty());
}

// A write that fails half way (here: the file size limit) must neither leave
// a truncated picture nor touch the file that stood under the name before.
void WriteUnderSizeLimit(const std::string& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::mt19937 noise(7);
    std::vector<unsigned char> rgb(300 * 300 * 3);
    for (unsigned char& byte : rgb) byte = static_cast<unsigned char>(noise());
    std::string error;
    const bool written = WritePngRgb(path, 300, 300, rgb, error);
    std::fprintf(stderr, "written %d: %s\n", written ? 1 : 0, error.c_str());
    std::exit(written ? 1 : 0);
}

TEST(PngWriterDeathTest, WriteFailureKeepsTheOldFile)
{
    TempFolder folder;
    WriteText(folder.Path("out.png"), "an older file");
    EXPECT_EXIT(WriteUnderSizeLimit(folder.Path("out.png")), testing::ExitedWithCode(0),
                "written 0: .+");
    EXPECT_EQ((std::set<std::string>{"out.png"}), folder.Names());
    EXPECT_EQ("an older file", ReadText(folder.Path("out.png")));
}

}  // namespace
