// Which monitor the X11 backend places on, and its work area, from what the server reports:
// pure functions over the replies' values, so that any order of monitors can be tried.
#pragma once

#include "windef.h"

#include <optional>
#include <span>

namespace posix::display
{

// A RandR monitor as its reply lists it.
struct MonitorInfo
{
    bool primary = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The primary monitor, else the first listed; nullopt when there is none or it has no area.
std::optional<RECT> ChooseMonitor(std::span<const MonitorInfo> monitors);

// The work area on monitor: the current desktop's entry of the _NET_WORKAREA list (x, y,
// width, height per desktop; the first when currentDesktop is missing or out of range), cut
// to the monitor. The monitor whole when there is no such entry or it misses the monitor.
RECT WorkAreaOn(const RECT& monitor, std::span<const long> workAreas,
                std::span<const long> currentDesktop);

} // namespace posix::display
