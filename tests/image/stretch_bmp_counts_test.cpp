// What only the POSIX layer's counters show of StretchBmp: it realizes exactly when it is given
// a palette, and it leaves no memory context behind.
#include "dibapi.h"
#include "stretch_fixtures.h"
#include "test_gdi.h"

#include <gtest/gtest.h>

namespace
{

using namespace stretchtest;

TEST(StretchBmpCounts, RealizesOnlyWithAPalette)
{
    const Source source(2, 2);
    Target target(2, 2);
    const RECT rect{0, 0, 2, 2};
    CPalette palette;
    LOGPALETTE log{0x300, 1, {{1, 2, 3, 0}}};
    palette.CreatePalette(&log);

    // The counter is not reset for this test, so the checks work from its value at the start.
    const int realizations = posixtest::PaletteRealizations();
    // A palette is given here, so an unchanged counter shows that the null bitmap is turned away
    // before anything is realized.
    EXPECT_FALSE(StretchBmp(target.get(), &rect, nullptr, nullptr, &rect, &palette));
    EXPECT_EQ(posixtest::PaletteRealizations(), realizations) << "null bitmap";
    EXPECT_TRUE(StretchBmp(target.get(), &rect, source.handle, nullptr, &rect, &palette));
    EXPECT_EQ(posixtest::PaletteRealizations(), realizations + 1) << "with a palette";
    // The total must stay where the previous call left it; a second increase would mean realizing
    // without a palette.
    EXPECT_TRUE(StretchBmp(target.get(), &rect, source.handle, nullptr, &rect, nullptr));
    EXPECT_EQ(posixtest::PaletteRealizations(), realizations + 1) << "without a palette";
}

TEST(StretchBmpCounts, DeletesItsMemoryContext)
{
    const Source source(2, 2);
    Target target(2, 2);
    const RECT rect{0, 0, 2, 2};
    // Taken after the source and target exist, so any contexts they hold are in both counts and
    // the difference is StretchBmp's alone.
    const int dcs = posixtest::LiveGdiObjects(posixtest::GdiKind::MemoryDc);
    EXPECT_TRUE(StretchBmp(target.get(), &rect, source.handle, nullptr, &rect, nullptr));
    EXPECT_EQ(posixtest::LiveGdiObjects(posixtest::GdiKind::MemoryDc), dcs);
}

} // namespace
