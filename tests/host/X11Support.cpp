// The X11 calls of the host tests, kept apart from JUCE's headers: Xlib's macros (None, Bool,
// Status) clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <set>
#include <utility>

namespace
{
// Xlib's default handler ends the process on any error. A host installs its own; this one
// reports each kind of error once and carries on. (Without a window manager, JUCE 7 asks
// for the WM_STATE property of its windows before that atom exists.)
int reportXError (Display*, XErrorEvent* event)
{
    static std::set<std::pair<int, int>> seen;

    if (seen.insert ({ event->error_code, event->request_code }).second)
        std::fprintf (stderr, "X error %d on request %d (reported once)\n", event->error_code, event->request_code);

    return 0;
}
}

void installXErrorReporter()
{
    XSetErrorHandler (reportXError);
}

bool grabScreenArea (int x, int y, int width, int height, unsigned int* argb)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned int) width, (unsigned int) height,
                             AllPlanes, ZPixmap);
    if (image != nullptr)
    {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                argb[row * width + column] = 0xff000000u | (unsigned int) (XGetPixel (image, column, row) & 0xffffffu);

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return image != nullptr;
}

bool clickScreenAt (int x, int y)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const auto haveTest = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;

    // The pointer moves there and the left button goes down and up, as a user's would.
    if (haveTest)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    XCloseDisplay (display);
    return haveTest;
}

int countShownTopLevelWindows()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return -1;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int shown = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                ++shown;
        }

        XFree (children);
    }

    XCloseDisplay (display);
    return shown;
}
