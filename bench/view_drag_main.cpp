// quenmark-view-drag [--seconds S] [--size WxH] [--view V] [--plane k|K] VIEW
// MODEL [OPTION...]: how fast quenmark-view answers a drag, on the X display
// of $DISPLAY. Starts VIEW on MODEL with --timings (and --view V, and the
// viewer's options given after MODEL), waits for its first frame, drags the left button
// across the window in small steps for S seconds (a pointer move every
// 5 ms), lets go and waits for the frame after the release. Prints the
// first frame's drawing time, the frames drawn during the drag per second
// of it with their times, and the frame after the release. With --plane,
// types k (the clip) or K (the slice) first and waits for its frame, then
// instead of the drag moves the plane with PageUp and PageDown (a key every
// 5 ms, a second up, a second down), and waits for the full frame after
// the last key.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "x_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// One "frame N: full|light T ms" line of the viewer's --timings.
struct Frame {
    bool light = false;
    double ms = 0.0;
    Clock::time_point seen;
};

// Reads what the viewer has written to its standard error so far.
class CFrameReader {
public:
    explicit CFrameReader(int fd) : fd_(fd) { fcntl(fd_, F_SETFL, O_NONBLOCK); }

    void Poll()
    {
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd_, buffer, sizeof buffer)) > 0)
            pending_.append(buffer, std::size_t(got));
        std::size_t end;
        while ((end = pending_.find('\n')) != std::string::npos) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            long number = 0;
            char kind[16] = {};
            double ms = 0.0;
            if (std::sscanf(line.c_str(), "frame %ld: %15s %lf ms", &number, kind, &ms) == 3) {
                frames.push_back({std::strcmp(kind, "light") == 0, ms, Clock::now()});
            }
        }
    }

    std::vector<Frame> frames;

private:
    int fd_;
    std::string pending_;
};

bool WaitFrames(CFrameReader& reader, std::size_t count, double seconds)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(seconds));
    while (Clock::now() < deadline) {
        reader.Poll();
        if (reader.frames.size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 3.0;
    std::string size = "800x600";
    std::string startView = "+z";
    std::string planeKey;
    int arg = 1;
    while (arg + 1 < argc && argv[arg][0] == '-' && argv[arg][1] == '-') {
        if (std::strcmp(argv[arg], "--seconds") == 0) {
            seconds = std::atof(argv[arg + 1]);
        } else if (std::strcmp(argv[arg], "--size") == 0) {
            size = argv[arg + 1];
        } else if (std::strcmp(argv[arg], "--view") == 0) {
            startView = argv[arg + 1];
        } else if (std::strcmp(argv[arg], "--plane") == 0) {
            planeKey = argv[arg + 1];
        } else {
            break;
        }
        arg += 2;
    }
    if (argc - arg < 2 || !(seconds > 0) ||
        !(planeKey.empty() || planeKey == "k" || planeKey == "K")) {
        std::fputs(
            "usage: quenmark-view-drag [--seconds S] [--size WxH] [--view V] [--plane k|K] VIEW "
            "MODEL [OPTION...]\n",
            stderr);
        return 2;
    }
    std::vector<char*> viewer = {argv[arg],
                                 argv[arg + 1],
                                 const_cast<char*>("--timings"),
                                 const_cast<char*>("--size"),
                                 size.data(),
                                 const_cast<char*>("--view"),
                                 startView.data()};
    for (int extra = arg + 2; extra < argc; ++extra) viewer.push_back(argv[extra]);
    viewer.push_back(nullptr);
    int width = 800;
    int height = 600;
    std::sscanf(size.c_str(), "%dx%d", &width, &height);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("quenmark-view-drag: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(bench::IgnoreXErrors);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 1;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        execv(viewer[0], viewer.data());
        _exit(127);
    }
    close(pipeFds[1]);
    CFrameReader reader(pipeFds[0]);
    int status = 0;
    const auto stop = [&] {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        XCloseDisplay(display);
    };
    if (!WaitFrames(reader, 1, 120.0)) {
        std::fputs("quenmark-view-drag: no first frame\n", stderr);
        stop();
        return 1;
    }
    const double toFirst =
        std::chrono::duration<double, std::milli>(reader.frames[0].seen - start).count();
    Window window = 0;
    while (window == 0) window = bench::FindWindow(display, "Quenmark");
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);

    // the drag: a circle around the window's centre, a move every 5 ms
    const int screen = DefaultScreen(display);
    const int cx = left + width / 2;
    const int cy = top + height / 2;
    const double radius = 0.25 * std::min(width, height);
    const auto type = [&](KeySym symbol, bool shift) {
        const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(display, symbol);
        if (shift) XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
        XSync(display, False);
    };
    const bool plane = !planeKey.empty();
    if (plane) {
        // the keys go to the window under the pointer; the cut's first
        // picture, in full, before the plane moves
        XTestFakeMotionEvent(display, screen, cx, cy, CurrentTime);
        const std::size_t shown = reader.frames.size();
        type(XK_k, planeKey == "K");
        WaitFrames(reader, shown + 1, 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        reader.Poll();
    } else {
        XTestFakeMotionEvent(display, screen, cx + int(radius), cy, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
    }
    const std::size_t before = reader.frames.size();
    const Clock::time_point dragStart = Clock::now();
    int moves = 0;
    while (Clock::now() - dragStart < std::chrono::duration<double>(seconds)) {
        const double t = std::chrono::duration<double>(Clock::now() - dragStart).count();
        if (plane) {
            // a second up, a second down
            type(static_cast<long>(t) % 2 == 0 ? XK_Page_Up : XK_Page_Down, false);
        } else {
            const double angle = 2.0 * M_PI * t / seconds;
            XTestFakeMotionEvent(display, screen, cx + int(radius * std::cos(angle)),
                                 cy + int(radius * std::sin(angle)), CurrentTime);
            XSync(display, False);
        }
        ++moves;
        reader.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // the frames of the drag are those drawn until the button goes up
    WaitFrames(reader, reader.frames.size(), 0.0);
    if (!plane) {
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }
    const Clock::time_point released = Clock::now();
    const std::size_t atRelease = reader.frames.size();
    std::vector<double> dragTimes;
    for (std::size_t i = before; i < atRelease; ++i) dragTimes.push_back(reader.frames[i].ms);
    // a light frame still running when the button went up may come first;
    // the full one follows it
    const Frame* after = nullptr;
    const Clock::time_point deadline = released + std::chrono::seconds(60);
    while (after == nullptr && Clock::now() < deadline) {
        reader.Poll();
        for (std::size_t i = atRelease; i < reader.frames.size() && after == nullptr; ++i) {
            if (!reader.frames[i].light) after = &reader.frames[i];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const bool gotRelease = after != nullptr;
    const double dragSeconds = std::chrono::duration<double>(released - dragStart).count();

    std::sort(dragTimes.begin(), dragTimes.end());
    const auto median = [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("window %dx%d; start to first frame %.0f ms; first frame drawn in %.1f ms\n", width,
                height, toFirst, reader.frames[0].ms);
    std::printf(
        "%s of %.2f s, %d %s: %zu frames, %.1f frames per second;"
        " frame times median %.1f ms, max %.1f ms (%s)\n",
        plane ? "plane moves" : "drag", dragSeconds, moves, plane ? "keys" : "pointer moves",
        dragTimes.size(), dragTimes.size() / dragSeconds, median(dragTimes),
        dragTimes.empty() ? 0.0 : dragTimes.back(),
        atRelease > before && reader.frames[atRelease - 1].light ? "light" : "full");
    if (gotRelease && after != nullptr) {
        const double shown =
            std::chrono::duration<double, std::milli>(after->seen - released).count();
        std::printf(
            "frame after the %s: %s, drawn in %.1f ms (%.2f of the first frame's"
            " drawing), shown %.0f ms after it (%.2f of start to first frame)\n",
            plane ? "last key" : "release", after->light ? "light" : "full", after->ms,
            after->ms / reader.frames[0].ms, shown, shown / toFirst);
    } else {
        std::printf("no full frame after the release (%zu frames after it)\n",
                    reader.frames.size() - atRelease);
        status = 1;
    }
    stop();
    return status;
}
