// The X requests that the measuring programs share: finding the viewer's
// window by its title, and not ending when a window goes away between two
// requests (Xlib's default error handler would end the program).
#pragma once

#include <X11/Xlib.h>

#include <cstring>

namespace bench {

inline int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The first top-level window whose name is title, or 0.
inline Window FindWindow(Display* display, const char* title)
{
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace bench
