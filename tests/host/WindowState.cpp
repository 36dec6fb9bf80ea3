// Marks a window minimised or shown as a window manager does, by its WM_STATE property (a virtual
// display has no window manager to do it): what an application reads to know it is minimised.
// Applications look the property's name up when they start, so "prepare" makes it known first,
// as a running window manager has.
//
//   zelto_window_state prepare
//   zelto_window_state WINDOW_ID iconic|normal

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    const bool prepare = argc == 2 && std::strcmp (argv[1], "prepare") == 0;

    if (! prepare
        && (argc != 3 || (std::strcmp (argv[2], "iconic") != 0 && std::strcmp (argv[2], "normal") != 0)))
    {
        std::fprintf (stderr, "usage: zelto_window_state prepare | WINDOW_ID iconic|normal\n");
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "zelto_window_state: no display\n");
        return 1;
    }

    const Atom state = XInternAtom (display, "WM_STATE", False);

    if (! prepare)
    {
        const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
        const long data[2] = { std::strcmp (argv[2], "iconic") == 0 ? IconicState : NormalState, None };
        XChangeProperty (display, window, state, state, 32, PropModeReplace, (const unsigned char*) data, 2);
    }

    XSync (display, False);
    XCloseDisplay (display);
    return 0;
}
