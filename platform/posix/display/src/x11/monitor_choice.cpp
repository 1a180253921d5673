/*
 * Picks one monitor's rectangle and trims it to the work area published for the current desktop.
 * Both functions compute only from the lists passed in, and WorkAreaOn answers with the whole
 * monitor when those give nothing usable.
 */
#include "display/monitor_choice.h"

#include <algorithm>

namespace posix::display
{

std::optional<RECT> ChooseMonitor(std::span<const MonitorInfo> monitors)
{
    if (monitors.empty())
        return std::nullopt;
    const auto primary = std::ranges::find_if(monitors, &MonitorInfo::primary);
    const MonitorInfo& pick = primary != monitors.end() ? *primary : monitors.front();
    // A pick without a size gives no result; the remaining monitors are not tried.
    if (pick.width <= 0 || pick.height <= 0)
        return std::nullopt;
    return RECT{pick.x, pick.y, pick.x + pick.width, pick.y + pick.height};
}

RECT WorkAreaOn(const RECT& monitor, std::span<const long> workAreas,
                std::span<const long> currentDesktop)
{
    if (workAreas.size() < 4)
        return monitor;
    // Each desktop owns four values: x, y, width, height. With eight values, desktop 1 starts at
    // index 4, while desktop 2 is out of range and falls back to desktop 0.
    std::size_t desktop = 0;
    if (!currentDesktop.empty() && currentDesktop[0] >= 0 &&
        static_cast<std::size_t>(currentDesktop[0]) < workAreas.size() / 4)
        desktop = static_cast<std::size_t>(currentDesktop[0]);
    const long* a = &workAreas[desktop * 4];
    const RECT published{static_cast<LONG>(a[0]), static_cast<LONG>(a[1]),
                         static_cast<LONG>(a[0] + a[2]), static_cast<LONG>(a[1] + a[3])};
    const RECT cut{std::max(published.left, monitor.left), std::max(published.top, monitor.top),
                   std::min(published.right, monitor.right),
                   std::min(published.bottom, monitor.bottom)};
    // A work area that misses the monitor (a stale property) leaves the monitor whole.
    if (cut.left < cut.right && cut.top < cut.bottom)
        return cut;
    return monitor;
}

} // namespace posix::display
