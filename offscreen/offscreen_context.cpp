#include "offscreen/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <string_view>

#include "picture/pixel_rows.h"

namespace {

// eglInitialize and eglTerminate are not counted per caller: the display is
// shared by every context of the process, so it is terminated only when the
// last context goes.
int liveContexts = 0;

bool HasExtension(const char* list, std::string_view name)
{
    if (list == nullptr) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const std::size_t end = rest.find(' ');
        if (rest.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

std::string EglErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

// Sets the clip origin of the current context to the upper left, where it
// has glClipControl (GL 4.5, or GL_ARB_clip_control at any version), and
// says whether the origin is there now. The version is read from its string:
// GL_MAJOR_VERSION is no query before GL 3.0.
bool UseUpperLeftOrigin()
{
    int major = 0;
    int minor = 0;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    const bool core = major > 4 || (major == 4 && minor >= 5);
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!core && !HasExtension(extensions, "GL_ARB_clip_control")) return false;
    const auto clipControl =
        reinterpret_cast<PFNGLCLIPCONTROLPROC>(eglGetProcAddress("glClipControl"));
    if (clipControl == nullptr) return false;
    clipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    GLint origin = GL_LOWER_LEFT;
    glGetIntegerv(GL_CLIP_ORIGIN, &origin);
    return origin == GL_UPPER_LEFT;
}

}  // namespace

COffscreenContext::COffscreenContext(int widthIn, int heightIn) : width(widthIn), height(heightIn)
{
}

std::unique_ptr<COffscreenContext> COffscreenContext::Create(int width, int height,
                                                             std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "offscreen size must be positive";
        return nullptr;
    }
    // The surfaceless platform needs no window system; ask for it by name
    // so that EGL does not go looking for an X or Wayland display.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (is Mesa's EGL installed?)";
        return nullptr;
    }
    EGLDisplay display =
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = EglErrorText("eglGetPlatformDisplay");
        return nullptr;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
        error = EglErrorText("eglInitialize");
        return nullptr;
    }
    std::unique_ptr<COffscreenContext> result(new COffscreenContext(width, height));
    result->display = display;
    ++liveContexts;  // from here on the destructor terminates the display

    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        error = "EGL cannot make a context current without a surface";
        return nullptr;
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        error = EglErrorText("eglBindAPI(EGL_OPENGL_API)");
        return nullptr;
    }
    // no surface is ever made: the picture goes to a framebuffer object
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configNum = 0;
    if (eglChooseConfig(display, configAttribs, &config, 1, &configNum) != EGL_TRUE ||
        configNum < 1) {
        error = "EGL offers no configuration for desktop OpenGL";
        return nullptr;
    }
    // Fixed-function drawing and client-side arrays need the compatibility
    // profile; ask for it explicitly where EGL knows profiles.
    const bool knowsProfiles = major > 1 || (major == 1 && minor >= 5) ||
                               HasExtension(extensions, "EGL_KHR_create_context");
    const EGLint profileAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    const EGLint noAttribs[] = {EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT,
                                          knowsProfiles ? profileAttribs : noAttribs);
    if (context == EGL_NO_CONTEXT) {
        error = EglErrorText("eglCreateContext");
        return nullptr;
    }
    result->context = context;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
        error = EglErrorText("eglMakeCurrent");
        return nullptr;
    }

    // the framebuffer: RGBA8 colour and 24-bit depth renderbuffers
    glGenFramebuffers(1, &result->framebuffer);
    glGenRenderbuffers(1, &result->colourBuffer);
    glGenRenderbuffers(1, &result->depthBuffer);
    result->hasGlObjects = true;
    glBindRenderbuffer(GL_RENDERBUFFER, result->colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, result->depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, result->framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              result->colourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              result->depthBuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
        error = "the offscreen framebuffer of " + std::to_string(width) + "x" +
                std::to_string(height) + " pixels cannot be made";
        return nullptr;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width, height);
    // drawn as Mesa draws into a window
    result->topRowFirst = UseUpperLeftOrigin();
    return result;
}

COffscreenContext::~COffscreenContext()
{
    if (display == nullptr) return;
    if (context != nullptr) {
        if (hasGlObjects &&
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &framebuffer);
            glDeleteRenderbuffers(1, &colourBuffer);
            glDeleteRenderbuffers(1, &depthBuffer);
        }
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
    }
    if (--liveContexts == 0) {
        eglTerminate(display);
        eglReleaseThread();
    }
}

bool COffscreenContext::MakeCurrent()
{
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return true;
}

std::vector<unsigned char> COffscreenContext::ReadRgb() const
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<unsigned char> rgb(rowBytes * static_cast<std::size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());

    if (!topRowFirst) TurnRowsOver(rgb, rowBytes, static_cast<std::size_t>(height));
    return rgb;
}
