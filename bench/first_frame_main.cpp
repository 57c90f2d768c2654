// quenmark-first-frame [--runs N] VIEWER MODEL: the time from starting the
// viewer process to the first frame in its window, on the X display of
// $DISPLAY. A frame counts as shown once the window named "Quenmark" holds
// a pixel of the picture's light blue background, which only a drawn and
// swapped frame puts there. The viewer is ended after each run; its peak
// resident memory at the first frame is printed too.
//
// quenmark-first-frame --once VIEWER MODEL: one run that ends as soon as
// the frame is there, killing the viewer without waiting for the system to
// take its memory back, for a timer of whole commands such as hyperfine:
// the command's time is then the viewer's start to its first frame (plus
// this program's own few milliseconds).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "x_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// The background as a 24-bit TrueColor pixel: (0.2, 0.7, 1.0).
constexpr unsigned long kBackground = (51ul << 16) | (178ul << 8) | 255ul;

bool ShowsBackground(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
    if (attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool found = false;
    for (int y = 0; y < attributes.height && !found; y += 4) {
        for (int x = 0; x < attributes.width && !found; x += 4) {
            found = (XGetPixel(image, x, y) & 0xffffff) == kBackground;
        }
    }
    XDestroyImage(image);
    return found;
}

// Peak resident memory of a process so far (VmHWM), in MB; 0 when unknown.
double PeakRssMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1000.0;
    }
    return 0.0;
}

void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Milliseconds to the first frame, or a negative value when none came;
// peakMb gets the viewer's peak resident memory at that moment. With once,
// the viewer is killed at its first frame and the program ends at once.
double OneRun(Display* display, const char* viewer, const char* model, double& peakMb,
              bool once = false)
{
    // A viewer ended just before may still have its window until the system
    // has taken its memory back: wait until it is gone.
    for (int i = 0; i < 10000 && bench::FindWindow(display, "Quenmark") != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1.0;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execl(viewer, viewer, model, static_cast<char*>(nullptr));
        _exit(127);
    }
    double elapsed = -1.0;
    Window window = 0;
    while (Clock::now() - start < std::chrono::seconds(60)) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return -2.0;  // ended without a frame
        if (window == 0) window = bench::FindWindow(display, "Quenmark");
        if (window != 0 && ShowsBackground(display, window)) {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (once) {
                kill(pid, SIGKILL);
                std::_Exit(0);
            }
            peakMb = PeakRssMb(pid);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Stop(pid);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 1;
    int arg = 1;
    bool once = false;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
        arg = 3;
    } else if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
        once = true;
        arg = 2;
    }
    if (argc - arg != 2) {
        std::fputs("usage: quenmark-first-frame [--runs N | --once] VIEWER MODEL\n", stderr);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("quenmark-first-frame: cannot open the display\n", stderr);
        return 1;
    }
    XSetErrorHandler(bench::IgnoreXErrors);
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        double peakMb = 0.0;
        const double ms = OneRun(display, argv[arg], argv[arg + 1], peakMb, once);
        if (ms < 0) {
            std::fprintf(stderr, "quenmark-first-frame: no frame (%s)\n",
                         ms < -1.5 ? "the viewer ended" : "timed out");
            XCloseDisplay(display);
            return 1;
        }
        std::printf("run %d: first frame after %.0f ms, viewer peak resident memory %.1f MB\n",
                    r + 1, ms, peakMb);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("first frame: min %.0f ms, median %.0f ms over %d runs\n", times.front(),
                times[times.size() / 2], runs);
    XCloseDisplay(display);
    return 0;
}
