#include "offscreen/offscreen_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

Rgb PixelAt(const std::vector<unsigned char>& rgb, int width, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                           3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

std::unique_ptr<COffscreenContext> MakeContext(int width, int height)
{
    std::string error;
    auto context = COffscreenContext::Create(width, height, error);
    EXPECT_NE(nullptr, context) << error;
    return context;
}

// An odd width catches rows padded to four bytes.
TEST(OffscreenContext, ClearColourReadsBackEverywhere)
{
    auto context = MakeContext(37, 23);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(37, context->Width());
    EXPECT_EQ(23, context->Height());
    glClearColor(0.2f, 0.7f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<unsigned char> rgb = context->ReadRgb();
    ASSERT_EQ(37u * 23u * 3u, rgb.size());
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
            ASSERT_EQ((Rgb{51, 178, 255}), PixelAt(rgb, 37, x, y)) << "at " << x << "," << y;
        }
    }
}

// GL's y points up; the picture must come out top row first.
TEST(OffscreenContext, RowsComeTopToBottom)
{
    auto context = MakeContext(20, 10);
    ASSERT_NE(nullptr, context);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // the lower left corner, in a projection of pixels
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 20, 0, 10, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3d(0, 1, 0);
    glRectd(0, 0, 5, 3);
    const std::vector<unsigned char> rgb = context->ReadRgb();
    EXPECT_EQ((Rgb{0, 255, 0}), PixelAt(rgb, 20, 0, 9));
    EXPECT_EQ((Rgb{0, 255, 0}), PixelAt(rgb, 20, 4, 7));
    EXPECT_EQ((Rgb{255, 0, 0}), PixelAt(rgb, 20, 4, 6));
    EXPECT_EQ((Rgb{255, 0, 0}), PixelAt(rgb, 20, 5, 9));
    EXPECT_EQ((Rgb{255, 0, 0}), PixelAt(rgb, 20, 0, 0));
}

// Fixed-function immediate drawing works (a compatibility profile) and the
// depth buffer keeps the nearer of two overlapping quads, whichever comes last.
TEST(OffscreenContext, FixedFunctionDrawingWithDepthTest)
{
    auto context = MakeContext(16, 16);
    ASSERT_NE(nullptr, context);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const auto quad = [](double z) {
        glBegin(GL_QUADS);
        glVertex3d(-1, -1, z);
        glVertex3d(1, -1, z);
        glVertex3d(1, 1, z);
        glVertex3d(-1, 1, z);
        glEnd();
    };
    glColor3d(0, 0, 1);
    quad(1.0);  // near: the eye looks down -z
    glColor3d(1, 1, 1);
    quad(-1.0);  // far, drawn last, hidden
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    const std::vector<unsigned char> rgb = context->ReadRgb();
    EXPECT_EQ((Rgb{0, 0, 255}), PixelAt(rgb, 16, 8, 8));
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, 24);
}

// Two contexts live side by side; ending one leaves the other usable.
TEST(OffscreenContext, TwoContextsAreIndependent)
{
    auto first = MakeContext(8, 8);
    auto second = MakeContext(4, 6);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(first->MakeCurrent());
    glClearColor(1.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(second->MakeCurrent());
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ((Rgb{0, 0, 255}), PixelAt(second->ReadRgb(), 4, 3, 5));
    second.reset();
    ASSERT_TRUE(first->MakeCurrent());
    const std::vector<unsigned char> rgb = first->ReadRgb();
    ASSERT_EQ(8u * 8u * 3u, rgb.size());
    EXPECT_EQ((Rgb{255, 255, 0}), PixelAt(rgb, 8, 7, 7));
}

TEST(OffscreenContext, RejectsSizesBelowOnePixel)
{
    for (const auto& [width, height] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, 4}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        std::string error;
        EXPECT_EQ(nullptr, COffscreenContext::Create(width, height, error));
        EXPECT_FALSE(error.empty());
    }
}

// Without any EGL driver Create must give up with a message, not crash.
// The child is a fresh process, so the driver list is read anew there.
void CreateWithoutDrivers()
{
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
    setenv("__EGL_VENDOR_LIBRARY_DIRS", "/nonexistent", 1);
    std::string error;
    auto context = COffscreenContext::Create(64, 64, error);
    std::fprintf(stderr, "error: %s\n", error.c_str());
    std::exit(context == nullptr && !error.empty() ? 3 : 4);
}

TEST(OffscreenContextDeathTest, FailsCleanlyWithoutEglDriver)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CreateWithoutDrivers(), testing::ExitedWithCode(3), "error: .*EGL");
}

}  // namespace
