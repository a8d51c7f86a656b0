// Drives a running program's window on an X display as a player would, through
// the XTest extension: waits for the window by its title, clicks at points
// given in the window's own pixels and presses keys. Used to take screen shots
// of the real stand-alone program (not run by ctest).
//
//   window_driver "<title>" step...
//   steps: wait-ms N | click X Y | right-click X Y | key NAME (an X keysym name: Down, Up, Return)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
void pause (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

/** The window's title, whatever text type its owner stored it in (JUCE stores UTF-8). */
std::string titleOf (Display* display, Window window)
{
    XTextProperty property {};

    if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
        return {};

    std::string title;
    char** list = nullptr;
    int count = 0;

    if (Xutf8TextPropertyToTextList (display, &property, &list, &count) >= Success && count > 0 && list != nullptr)
        title = list[0];

    if (list != nullptr)
        XFreeStringList (list);

    XFree (property.value);
    return title;
}

/** The first mapped window under root whose title is the one asked for, or 0. */
Window findWindow (Display* display, Window under, const std::string& title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, under, &root, &parent, &children, &count) == 0)
        return 0;

    Window found = 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && titleOf (display, children[i]) == title)
            found = children[i];
        else
            found = findWindow (display, children[i], title);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

/** Presses, holds a moment and releases: fake (True) then fake (False). */
template <typename Fake>
void pressAndRelease (Display* display, Fake fake, int holdMs)
{
    fake (True);
    XFlush (display);
    pause (holdMs);
    fake (False);
    XFlush (display);
}

bool pointOnScreen (Display* display, Window window, int x, int y, int& screenX, int& screenY)
{
    Window child = 0;
    return XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &screenX, &screenY, &child) != 0;
}

bool click (Display* display, Window window, int x, int y, unsigned int button)
{
    int sx = 0, sy = 0;

    if (! pointOnScreen (display, window, x, y, sx, sy))
        return false;

    XTestFakeMotionEvent (display, -1, sx, sy, CurrentTime);
    XFlush (display);
    pause (120);
    pressAndRelease (display, [display, button] (Bool down) { XTestFakeButtonEvent (display, button, down, CurrentTime); }, 60);
    return true;
}

bool pressKey (Display* display, const char* name)
{
    const auto keysym = XStringToKeysym (name);

    if (keysym == NoSymbol)
        return false;

    const auto code = XKeysymToKeycode (display, keysym);
    pressAndRelease (display, [display, code] (Bool down) { XTestFakeKeyEvent (display, code, down, CurrentTime); }, 40);
    return true;
}

int fail (const char* what, const char* detail)
{
    std::fprintf (stderr, "window_driver: %s %s\n", what, detail);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return fail ("usage:", "window_driver <title> [wait-ms N | click X Y | right-click X Y | key NAME]...");

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return fail ("no display", "");

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) == 0)
        return fail ("no XTest on the display", "");

    const std::string title = argv[1];
    Window window = 0;

    // A program that starts up under a software renderer can take a while to map its window.
    for (int attempt = 0; attempt < 600 && window == 0; ++attempt)
    {
        window = findWindow (display, DefaultRootWindow (display), title);

        if (window == 0)
            pause (100);
    }

    if (window == 0)
        return fail ("no window titled", argv[1]);

    const std::vector<std::string> steps (argv + 2, argv + argc);

    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        const auto argument = [&steps, &i] { return ++i < steps.size() ? steps[i] : std::string(); };

        if (step == "wait-ms")
        {
            pause (std::atoi (argument().c_str()));
        }
        else if (step == "click" || step == "right-click")
        {
            const int x = std::atoi (argument().c_str());
            const int y = std::atoi (argument().c_str());

            if (! click (display, window, x, y, step == "click" ? 1u : 3u))
                return fail ("cannot click in", argv[1]);
        }
        else if (step == "key")
        {
            const auto name = argument();

            if (! pressKey (display, name.c_str()))
                return fail ("no key named", name.c_str());
        }
        else
        {
            return fail ("unknown step", step.c_str());
        }
    }

    XCloseDisplay (display);
    return 0;
}
