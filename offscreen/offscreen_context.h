// An OpenGL context without a window: EGL on Mesa's surfaceless platform,
// rendering into a framebuffer object. Needs neither an X server nor a GPU
// (Mesa's software rasteriser serves), so pictures can be made in batch jobs.
//
// The framebuffer holds the picture top row first, as a window's buffer
// does, where GL has glClipControl. Mesa stores a window's rows from the top
// and draws into it with the viewport's y turned over and the rule for
// pixels on an edge turned with it; it draws into a framebuffer object the
// other way up. The faces cover the same pixels either way, but a line may
// land a pixel aside, and an interpolated texture coordinate may differ in
// its last bits and pick the neighbouring colour-map entry where a pixel
// lies on the boundary of two. The clip origin at the upper left makes Mesa
// draw into the framebuffer object exactly as it draws into a window, so the
// picture is the window's pixel for pixel. Window coordinates that no vertex
// passes through (a viewport or scissor box, a rectangle read back) then
// count rows from the top. Without glClipControl the framebuffer is drawn
// the other way up and ReadRgb turns its rows over.
#pragma once

#include <memory>
#include <string>
#include <vector>

class COffscreenContext {
public:
    // A compatibility-profile desktop GL context (fixed function, client-side
    // arrays) made current, with a bound framebuffer of width x height pixels:
    // RGBA8 colour and a 24-bit depth buffer. Returns nullptr and sets error
    // to one line saying what failed when EGL or the framebuffer cannot be
    // had. Width and height must be positive.
    static std::unique_ptr<COffscreenContext> Create(int width, int height, std::string& error);

    COffscreenContext(const COffscreenContext&) = delete;
    COffscreenContext& operator=(const COffscreenContext&) = delete;
    ~COffscreenContext();

    // Makes the context current on this thread and binds its framebuffer.
    bool MakeCurrent();

    // The framebuffer's colour as RGB8, rows from top to bottom, each row
    // Width() * 3 bytes without padding. Waits for drawing to finish. The
    // context must be current.
    std::vector<unsigned char> ReadRgb() const;

    int Width() const { return width; }
    int Height() const { return height; }

private:
    COffscreenContext(int width, int height);

    int width;
    int height;
    void* display = nullptr;  // EGLDisplay
    void* context = nullptr;  // EGLContext
    unsigned int framebuffer = 0;
    unsigned int colourBuffer = 0;
    unsigned int depthBuffer = 0;
    bool hasGlObjects = false;
    // The clip origin is at the upper left: the framebuffer's first row is
    // the picture's top (otherwise its bottom, GL's default).
    bool topRowFirst = false;
};
