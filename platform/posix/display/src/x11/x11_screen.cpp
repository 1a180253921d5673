// The primary monitor (RandR monitors, else Xinerama screens, else the whole screen) and the
// work area: the window manager's _NET_WORKAREA for the current desktop, cut to that monitor,
// so that a window centred on it lies on one monitor only.
#include "x11/x11_state.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace posix::display::x11
{

namespace
{

// A CARDINAL list property of the root window; empty when it is missing.
std::vector<long> CardinalList(X11State& state, Atom property)
{
    std::vector<long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    constexpr long kMaxLongs = 4 * 64; // 64 desktops
    if (XGetWindowProperty(state.display, state.root, property, 0, kMaxLongs, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && data != nullptr)
    {
        // Format 32 properties come back as longs.
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

bool FromRandR(X11State& state, RECT& monitor)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(state.display, &eventBase, &errorBase) ||
        !XRRQueryVersion(state.display, &major, &minor) || major * 100 + minor < 105)
        return false;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(state.display, state.root, True, &count);
    if (monitors == nullptr)
        return false;
    // The primary one, else the first.
    const XRRMonitorInfo* pick = count > 0 ? &monitors[0] : nullptr;
    for (int i = 0; i < count; ++i)
        if (monitors[i].primary)
            pick = &monitors[i];
    const bool found = pick != nullptr && pick->width > 0 && pick->height > 0;
    if (found)
        monitor = {pick->x, pick->y, pick->x + pick->width, pick->y + pick->height};
    XRRFreeMonitors(monitors);
    return found;
}

bool FromXinerama(X11State& state, RECT& monitor)
{
    int eventBase = 0, errorBase = 0;
    if (!XineramaQueryExtension(state.display, &eventBase, &errorBase) ||
        !XineramaIsActive(state.display))
        return false;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(state.display, &count);
    if (screens == nullptr)
        return false;
    // Xinerama has no primary; its first screen is the one desktops treat as such.
    const bool found = count > 0 && screens[0].width > 0 && screens[0].height > 0;
    if (found)
        monitor = {screens[0].x_org, screens[0].y_org, screens[0].x_org + screens[0].width,
                   screens[0].y_org + screens[0].height};
    XFree(screens);
    return found;
}

} // namespace

void ReadMonitorAndWorkArea(X11State& state)
{
    const RECT screen{0, 0, state.screenInfo.width, state.screenInfo.height};
    RECT monitor = screen;
    if (!FromRandR(state, monitor) && !FromXinerama(state, monitor))
        monitor = screen;
    state.monitor = monitor;

    RECT work = monitor;
    const std::vector<long> areas = CardinalList(state, state.atoms.workArea);
    if (areas.size() >= 4)
    {
        std::size_t desktop = 0;
        const std::vector<long> current = CardinalList(state, state.atoms.currentDesktop);
        if (!current.empty() && current[0] >= 0 &&
            static_cast<std::size_t>(current[0]) < areas.size() / 4)
            desktop = static_cast<std::size_t>(current[0]);
        const long* a = &areas[desktop * 4];
        const RECT published{static_cast<LONG>(a[0]), static_cast<LONG>(a[1]),
                             static_cast<LONG>(a[0] + a[2]), static_cast<LONG>(a[1] + a[3])};
        const RECT cut{std::max(published.left, monitor.left), std::max(published.top, monitor.top),
                       std::min(published.right, monitor.right),
                       std::min(published.bottom, monitor.bottom)};
        // A work area that misses the monitor (a stale property) leaves the monitor whole.
        if (cut.left < cut.right && cut.top < cut.bottom)
            work = cut;
    }
    state.workArea = work;
}

} // namespace posix::display::x11
