// An OpenGL context without a window: EGL on Mesa's surfaceless platform,
// rendering into a framebuffer object. Needs neither an X server nor a GPU
// (Mesa's software rasteriser serves), so pictures can be made in batch jobs.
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
};
