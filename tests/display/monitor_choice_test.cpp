// The monitor the X11 backend places on, and the work area cut to it, for monitor lists in
// orders an X server other than X.Org may report.
#include "display/monitor_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using posix::display::ChooseMonitor;
using posix::display::MonitorInfo;
using posix::display::WorkAreaOn;

// Checks how one monitor is picked from a list and how the desktop's work area is then cut to it.
// The three monitors stand side by side and together span x from 0 to 5760. They are given as
// position and size, while the expected rectangles are edges, so the middle one, 1920 plus 2560
// wide, ends at 4480. ChooseMonitor yields an optional rectangle, which the work area test passes
// on to WorkAreaOn.
constexpr MonitorInfo kLeft{false, 0, 0, 1920, 1080};
constexpr MonitorInfo kMiddle{false, 1920, 0, 2560, 1440};
// Starts 200 lower than the others and ends at 200 + 1024 = 1224, so a panel 32 high at the top of
// the desktop does not reach it.
constexpr MonitorInfo kRight{false, 4480, 200, 1280, 1024};

// Works on a copy, so the shared constants stay non-primary and each case marks just the monitor
// it wants.
MonitorInfo Primary(MonitorInfo monitor)
{
    monitor.primary = true;
    return monitor;
}

// RECT has no equality operator of its own, so the edges are compared one by one.
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(MonitorChoice, ThePrimaryWhereverItIsListed)
{
    struct Case
    {
        const char* name;
        std::vector<MonitorInfo> monitors;
        RECT expected;
    };
    // The last case lists the middle monitor before the left one, so its result shows that list
    // order decides, not the smallest x.
    const Case cases[] = {
        {"primary first", {Primary(kLeft), kMiddle, kRight}, {0, 0, 1920, 1080}},
        {"primary second", {kLeft, Primary(kMiddle), kRight}, {1920, 0, 4480, 1440}},
        {"primary third", {kLeft, kMiddle, Primary(kRight)}, {4480, 200, 5760, 1224}},
        {"no primary: the first", {kMiddle, kLeft}, {1920, 0, 4480, 1440}},
    };
    for (const Case& c : cases)
    {
        const auto chosen = ChooseMonitor(c.monitors);
        // Stops the test here, because the next line dereferences the optional.
        ASSERT_TRUE(chosen.has_value()) << c.name;
        EXPECT_TRUE(Same(*chosen, c.expected))
            << c.name << ": " << chosen->left << "," << chosen->top << " " << chosen->right << ","
            << chosen->bottom;
    }
}

TEST(MonitorChoice, NoneWithoutAMonitorWithArea)
{
    EXPECT_FALSE(ChooseMonitor({}).has_value());
    // The primary has width 0. The left monitor has area and is listed first, yet it is not used
    // in its place.
    const std::vector<MonitorInfo> empty{kLeft, Primary({false, 1920, 0, 0, 1080})};
    EXPECT_FALSE(ChooseMonitor(empty).has_value());
}

// A panel along the top of the whole desktop: the work area spans every monitor, and only
// its part on the chosen one is the splash's to centre in.
TEST(MonitorChoice, TheWorkAreaIsCutToThePrimary)
{
    // Four numbers per desktop: x, y, width, height. Desktop 0 runs from 32 to 32 + 1192 = 1224,
    // and desktop 1 from 0 to 1224.
    const std::vector<long> workAreas{0, 32, 5760, 1192, /* desktop 1 */ 0, 0, 5760, 1224};
    const struct
    {
        const char* name;
        std::vector<MonitorInfo> monitors;
        std::vector<long> currentDesktop;
        RECT expected;
    } cases[] = {
        {"second listed", {kLeft, Primary(kMiddle), kRight}, {0}, {1920, 32, 4480, 1224}},
        {"third listed", {kLeft, kMiddle, Primary(kRight)}, {0}, {4480, 200, 5760, 1224}},
        {"other desktop", {kLeft, Primary(kMiddle), kRight}, {1}, {1920, 0, 4480, 1224}},
        {"desktop out of range", {kLeft, Primary(kMiddle), kRight}, {7}, {1920, 32, 4480, 1224}},
    };
    for (const auto& c : cases)
    {
        const auto monitor = ChooseMonitor(c.monitors);
        ASSERT_TRUE(monitor.has_value()) << c.name;
        const RECT work = WorkAreaOn(*monitor, workAreas, c.currentDesktop);
        EXPECT_TRUE(Same(work, c.expected)) << c.name << ": " << work.left << "," << work.top << " "
                                            << work.right << "," << work.bottom;
    }
}

TEST(MonitorChoice, AWorkAreaThatMissesTheMonitorLeavesItWhole)
{
    // The work area ends at x 1920 and this monitor begins at 4480, so they share nothing. The
    // monitor comes back whole rather than as an empty rectangle.
    const RECT monitor{4480, 200, 5760, 1224};
    const std::vector<long> elsewhere{0, 0, 1920, 1080};
    EXPECT_TRUE(Same(WorkAreaOn(monitor, elsewhere, {}), monitor));
    EXPECT_TRUE(Same(WorkAreaOn(monitor, {}, {}), monitor));
    // Three numbers do not make a complete group, so the result is the same as with no work area
    // at all.
    const std::vector<long> truncated{0, 0, 1920};
    EXPECT_TRUE(Same(WorkAreaOn(monitor, truncated, {}), monitor));
}

} // namespace
