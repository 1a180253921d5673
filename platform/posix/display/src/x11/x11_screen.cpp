// The atoms, the primary monitor (RandR monitors, else Xinerama screens, else the whole
// screen) and the work area: the window manager's _NET_WORKAREA for the current desktop, cut
// to that monitor, so that a window centred on it lies on one monitor only.
//
// These are asked before the splash can be placed, so they go over the connection's XCB side,
// where requests need not wait for each other's replies: the atoms with the question whether
// RandR is there, then the monitors with the work area: two round trips in all.
#include "display/monitor_choice.h"
#include "x11/x11_state.h"

#include <X11/Xlib-xcb.h>
#include <X11/extensions/Xinerama.h>
#include <xcb/randr.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace posix::display::x11
{

namespace
{

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};

// A reply, or null when the request failed (its error is dropped: every caller has a fallback).
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

template <typename T> Reply<T> Take(T* reply, xcb_generic_error_t* error)
{
    std::free(error);
    return Reply<T>(reply);
}

// A CARDINAL list property of the root window; empty when it is missing.
std::vector<long> CardinalList(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_get_property_reply_t> reply =
        Take(xcb_get_property_reply(c, cookie, &error), error);
    std::vector<long> values;
    if (reply != nullptr && reply->type == XCB_ATOM_CARDINAL && reply->format == 32)
    {
        const auto* cards = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        for (int i = 0; i < count; ++i) // CARDINALs; the work area's are offsets and sizes
            values.push_back(static_cast<long>(static_cast<std::int32_t>(cards[i])));
    }
    return values;
}

xcb_get_property_cookie_t AskCardinals(xcb_connection_t* c, ::Window root, Atom property)
{
    constexpr std::uint32_t kMaxLongs = 4 * 64; // 64 desktops
    return xcb_get_property(c, 0, static_cast<xcb_window_t>(root),
                            static_cast<xcb_atom_t>(property), XCB_ATOM_CARDINAL, 0, kMaxLongs);
}

bool HasRandR(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    return randr != nullptr && randr->present != 0;
}

bool FromRandR(xcb_connection_t* c, xcb_randr_query_version_cookie_t versionCookie,
               xcb_randr_get_monitors_cookie_t monitorsCookie, RECT& monitor)
{
    xcb_generic_error_t* error = nullptr;
    const Reply<xcb_randr_query_version_reply_t> version =
        Take(xcb_randr_query_version_reply(c, versionCookie, &error), error);
    error = nullptr;
    const Reply<xcb_randr_get_monitors_reply_t> monitors =
        Take(xcb_randr_get_monitors_reply(c, monitorsCookie, &error), error);
    if (version == nullptr || version->major_version * 100 + version->minor_version < 105 ||
        monitors == nullptr)
        return false;
    std::vector<MonitorInfo> listed;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it))
        listed.push_back(
            {it.data->primary != 0, it.data->x, it.data->y, it.data->width, it.data->height});
    const std::optional<RECT> chosen = ChooseMonitor(listed);
    if (chosen)
        monitor = *chosen;
    return chosen.has_value();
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

bool ReadAtoms(X11State& state)
{
    xcb_connection_t* c = XGetXCBConnection(state.display);
    // Whether RandR is there comes back with the atoms.
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    constexpr std::array<const char*, 10> kNames{
        "_NET_WORKAREA",           "_NET_CURRENT_DESKTOP",       "_NET_WM_PID",
        "_NET_WM_WINDOW_TYPE",     "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_SPLASH",
        "_NET_WM_STATE",           "_NET_WM_STATE_ABOVE",        "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_SKIP_PAGER"};
    std::array<xcb_intern_atom_cookie_t, kNames.size()> cookies{};
    for (std::size_t i = 0; i < kNames.size(); ++i)
        cookies[i] =
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(kNames[i])), kNames[i]);
    std::array<Atom, kNames.size()> values{};
    bool all = true;
    for (std::size_t i = 0; i < kNames.size(); ++i)
    {
        xcb_generic_error_t* error = nullptr;
        const Reply<xcb_intern_atom_reply_t> reply =
            Take(xcb_intern_atom_reply(c, cookies[i], &error), error);
        all = all && reply != nullptr;
        values[i] = reply != nullptr ? reply->atom : 0;
    }
    if (!all)
        return false;
    Atoms& atoms = state.atoms;
    atoms = {values[0], values[1], values[2], values[3], values[4],
             values[5], values[6], values[7], values[8], values[9]};
    return true;
}

void ReadMonitorAndWorkArea(X11State& state)
{
    xcb_connection_t* c = XGetXCBConnection(state.display);
    const bool randr = HasRandR(c);
    const auto root = static_cast<xcb_window_t>(state.root);
    // All sent before any reply is read; the server takes the version before the monitors.
    xcb_randr_query_version_cookie_t version{};
    xcb_randr_get_monitors_cookie_t monitors{};
    if (randr)
    {
        version = xcb_randr_query_version(c, 1, 5);
        monitors = xcb_randr_get_monitors(c, root, 1);
    }
    const xcb_get_property_cookie_t areaCookie = AskCardinals(c, state.root, state.atoms.workArea);
    const xcb_get_property_cookie_t desktopCookie =
        AskCardinals(c, state.root, state.atoms.currentDesktop);

    const RECT screen{0, 0, state.screenInfo.width, state.screenInfo.height};
    RECT monitor = screen;
    if (!(randr && FromRandR(c, version, monitors, monitor)) && !FromXinerama(state, monitor))
        monitor = screen;

    const std::vector<long> areas = CardinalList(c, areaCookie);
    const std::vector<long> current = CardinalList(c, desktopCookie);
    state.workArea = WorkAreaOn(monitor, areas, current);
}

} // namespace posix::display::x11
