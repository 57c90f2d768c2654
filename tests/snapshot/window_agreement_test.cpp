// The snapshot is the viewer's picture: the real quenmark window, shown on
// a virtual X server, and quenmark-snapshot's PNG of the same model and size
// agree pixel for pixel except along the rasterised lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "png_read.h"
#include "temp_folder.h"
#include "test_models.h"

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Rgb = std::array<int, 3>;
using Clock = std::chrono::steady_clock;

// A child process that is ended (and waited for) with its owner, and also
// when the test process itself dies.
class ChildProcess {
public:
    // Starts argv[0] (looked up in PATH) with extra environment entries;
    // keepFd stays open in the child, standard output and error go to
    // /dev/null.
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env, int keepFd = -1)
    {
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != keepFd) close(fd);
            }
            for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    bool Running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

    pid_t pid = -1;
};

// A virtual X server on a display number of its own choosing.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp"},
            std::vector<std::string>{}, fds[1]);
        close(fds[1]);
        // the server writes its display number once it accepts clients
        std::string number;
        char c = 0;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        while (Clock::now() < deadline) {
            const ssize_t got = read(fds[0], &c, 1);
            if (got == 1) {
                if (c == '\n') break;
                number += c;
            } else if (got == 0) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        close(fds[0]);
        if (!number.empty()) name = ":" + number;
    }

    std::unique_ptr<ChildProcess> server;
    std::string name;  // empty when the server did not start
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool operator==(const Picture&) const = default;
};

Window FindWindowNamed(Display* display, Window parent, const char* title)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
        if (found == 0) found = FindWindowNamed(display, children[i], title);
    }
    if (children != nullptr) XFree(children);
    return found;
}

int Shift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

std::optional<Picture> GrabWindow(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) {
        return std::nullopt;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    Picture picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    const int shifts[3] = {Shift(image->red_mask), Shift(image->green_mask), Shift(image->blue_mask)};
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            Rgb rgb{};
            for (int c = 0; c < 3; ++c) rgb[static_cast<std::size_t>(c)] = static_cast<int>((pixel & masks[c]) >> shifts[c]);
            picture.pixels.push_back(rgb);
        }
    }
    XDestroyImage(image);
    return picture;
}

// Opens the viewer on the model, brings its window to width x height and
// grabs it once the picture stands still (two equal grabs of that size with
// the background in the corner).
std::optional<Picture> ViewerPicture(const std::string& displayName, const std::string& model, int width,
                                     int height)
{
    ChildProcess viewer({QUENMARK_VIEWER_EXE, model}, {"DISPLAY=" + displayName});
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) return std::nullopt;
    std::optional<Picture> last;
    std::optional<Picture> result;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline && viewer.Running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Window window = FindWindowNamed(display, DefaultRootWindow(display), "Quenmark");
        if (window == 0) continue;
        std::optional<Picture> grab = GrabWindow(display, window);
        if (grab && (grab->width != width || grab->height != height)) {
            XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
            XFlush(display);
            continue;
        }
        if (!grab || grab->pixels.empty() || grab->At(0, 0) != Rgb{51, 178, 255}) continue;
        if (last && *last == *grab) {
            result = std::move(grab);
            break;
        }
        last = std::move(grab);
    }
    XCloseDisplay(display);
    return result;
}

bool IsEdge(const Rgb& pixel) { return pixel == Rgb{0, 0, 0}; }

// Whether a black pixel lies within one pixel of (x, y).
bool NearEdge(const Picture& picture, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < picture.width && ny < picture.height && IsEdge(picture.At(nx, ny))) {
                return true;
            }
        }
    }
    return false;
}

struct AgreementCase {
    const char* name;
    TestMesh mesh;
    int width;
    int height;
};

TestMesh TwoTris()
{
    return {"TRI", 3, {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1.5, 0}}, {{0.1, 0, 0}, {0.2, 0.1, 0}, {0, 0.3, 0}, {0.1, 0.2, 0}},
            {{0, 1, 2}, {1, 3, 2}}};
}

TEST(WindowAgreement, SnapshotMatchesTheViewersWindow)
{
    TempFolder folder;
    VirtualDisplay xserver;
    ASSERT_FALSE(xserver.name.empty()) << "Xvfb did not start";

    const AgreementCase cases[] = {
        {"UnitQuad", UnitQuad(), 400, 400},
        {"TwoTris", TwoTris(), 400, 400},
        {"ShearedHexBlock", HexBlock(3, 2, 2, 0.35, 0.2), 400, 400},
        {"ShearedHexBlockResized", HexBlock(3, 2, 2, 0.35, 0.2), 560, 330},
    };
    for (const AgreementCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string model = folder.Path(std::string(row.name) + ".model");
        const std::string png = folder.Path(std::string(row.name) + ".png");
        WriteText(model, ModelText(row.mesh));
        const std::string size = std::to_string(row.width) + "x" + std::to_string(row.height);
        const RunResult run = RunShell(Quoted(QUENMARK_SNAPSHOT_EXE) + " " + Quoted(model) + " " + Quoted(png) +
                                           " --size " + size,
                                       folder.path.string());
        ASSERT_EQ(0, run.status) << run.out << run.err;
        PngPicture snapshot;
        std::string error;
        ASSERT_TRUE(ReadPngRgb(png, snapshot, error)) << error;

        const std::optional<Picture> window = ViewerPicture(xserver.name, model, row.width, row.height);
        ASSERT_TRUE(window.has_value()) << "no picture from the viewer's window";
        ASSERT_EQ(snapshot.width, window->width);
        ASSERT_EQ(snapshot.height, window->height);

        Picture shot{snapshot.width, snapshot.height, {}};
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) shot.pixels.push_back(snapshot.At(x, y));
        }
        int differing = 0;
        int offLines = 0;
        int edgePixels = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                if (IsEdge(shot.At(x, y))) ++edgePixels;
                if (shot.At(x, y) == window->At(x, y)) continue;
                ++differing;
                if (!NearEdge(shot, x, y) && !NearEdge(*window, x, y)) ++offLines;
            }
        }
        const int total = shot.width * shot.height;
        std::printf("%s: %d of %d pixels differ (%d of them away from the lines); %d line pixels\n", row.name,
                    differing, total, offLines, edgePixels);
        testing::Test::RecordProperty(std::string(row.name) + "Differing", differing);
        EXPECT_EQ(0, offLines);
        EXPECT_GT(edgePixels, 0);
        // a line may land a pixel aside, but not a whole line's length of them
        EXPECT_LE(differing, edgePixels);
    }
}

}  // namespace
