// StretchBmp on small hand-made bitmaps: copies one to one, shrunk and grown, the target's
// stretching mode and palette afterwards, and the bitmap free again after the call. Only the
// Win32 API, so that the same tests run on Windows.
#include "dibapi.h"
#include "stretch_fixtures.h"

#include <gtest/gtest.h>

namespace
{

using namespace stretchtest;

struct CopyCase
{
    const char* name;
    int sourceWidth, sourceHeight;
    int targetWidth, targetHeight;
    // The right and bottom edges lie outside the rectangle, so {10, 20, 110, 70} covers 100 by 50
    // pixels.
    RECT dest;
    RECT src;
    // The source pixel a target pixel shows, or false when it stays untouched.
    std::function<bool(int x, int y, int& sx, int& sy)> expected;
};

// Each function works out the source pixel by arithmetic of its own, without calling the routine
// under test. The sizes are chosen so that every scale is exactly 1, 2 or one half and no rounding
// of odd ratios comes in.
const CopyCase kCopyCases[] = {
    {"one to one",
     4,
     3,
     4,
     3,
     {0, 0, 4, 3},
     {0, 0, 4, 3},
     [](int x, int y, int& sx, int& sy)
     {
         sx = x;
         sy = y;
         return true;
     }},
    {"shrinking drops whole rows and columns",
     4,
     4,
     2,
     2,
     {0, 0, 2, 2},
     {0, 0, 4, 4},
     [](int x, int y, int& sx, int& sy)
     {
         // Target columns 0 and 1 show source columns 1 and 3, while target rows 0 and 1 show
         // source rows 0 and 2; the two directions keep different members of a pair.
         sx = 2 * x + 1; // the last column of each pair
         sy = 2 * y;     // the first row of each pair
         return true;
     }},
    {"doubling repeats each pixel",
     2,
     2,
     4,
     4,
     {0, 0, 4, 4},
     {0, 0, 2, 2},
     [](int x, int y, int& sx, int& sy)
     {
         // Integer division sends target columns 0 and 1 to source column 0, and 2 and 3 to column
         // 1.
         sx = x / 2;
         sy = y / 2;
         return true;
     }},
    {"part of a bitmap doubled into part of the target",
     60,
     40,
     120,
     80,
     {10, 20, 110, 70},
     {5, 5, 55, 30},
     [](int x, int y, int& sx, int& sy)
     {
         // Outside the destination sx and sy are left unset, and the caller does not use them
         // after false.
         if (x < 10 || x >= 110 || y < 20 || y >= 70)
             return false;
         // Both offsets count: column 10 shows source column 5, and column 109 shows 5 + 99 / 2 =
         // 54, the last one inside the source rectangle.
         sx = 5 + (x - 10) / 2;
         sy = 5 + (y - 20) / 2;
         return true;
     }},
};

TEST(StretchBmp, CopiesTheSourceRectangleScaled)
{
    for (const CopyCase& c : kCopyCases)
    {
        SCOPED_TRACE(c.name);
        const Source source(c.sourceWidth, c.sourceHeight);
        Target target(c.targetWidth, c.targetHeight);
        ASSERT_TRUE(StretchBmp(target.get(), &c.dest, source.handle, nullptr, &c.src, nullptr));
        const Pixels pixels = target.Read();
        // Checked first because the loops below index the pixels by the case's own size.
        ASSERT_EQ(pixels.width, c.targetWidth);
        for (int y = 0; y < c.targetHeight; ++y)
            for (int x = 0; x < c.targetWidth; ++x)
            {
                int sx = 0;
                int sy = 0;
                // The condition is evaluated before either branch, so Id sees the coordinates that
                // expected has just set.
                const COLORREF want = c.expected(x, y, sx, sy) ? Id(sx, sy) : kUntouched;
                ASSERT_EQ(pixels.At(x, y), want) << "at " << x << "," << y;
            }
    }
}

TEST(StretchBmp, NullBitmapDoesNothing)
{
    // The next line sets HALFTONE, which differs from the COLORONCOLOR a finished copy leaves, so
    // an unchanged mode shows that the refusal came before the mode was set.
    Target target(2, 2);
    ::SetStretchBltMode(target->m_hDC, HALFTONE);
    const RECT rect{0, 0, 2, 2};
    CPalette palette;
    LOGPALETTE log{0x300, 1, {{1, 2, 3, 0}}};
    palette.CreatePalette(&log);
    EXPECT_FALSE(StretchBmp(target.get(), &rect, nullptr, nullptr, &rect, &palette));
    EXPECT_EQ(::GetStretchBltMode(target->m_hDC), HALFTONE);
    // The stock palette still being selected shows that the given one was not left in the target.
    EXPECT_EQ(::GetCurrentObject(target->m_hDC, OBJ_PAL), ::GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(target.Read().At(0, 0), kUntouched);
}

TEST(StretchBmp, LeavesColorOnColorAndPutsThePaletteBack)
{
    const Source source(2, 2);
    Target target(2, 2);
    const RECT rect{0, 0, 2, 2};
    // Selected in place of the stock palette, so that putting back the previous one can be told
    // from falling back to the default. It has to be deselected at the end, since it is destroyed
    // before the target.
    CPalette previous;
    LOGPALETTE log{0x300, 1, {{1, 2, 3, 0}}};
    previous.CreatePalette(&log);
    CPalette palette;
    // Same colours as previous but another handle, and the checks compare handles, so a palette
    // left selected is noticed.
    palette.CreatePalette(&log);
    ::SelectPalette(target->m_hDC, static_cast<HPALETTE>(previous.m_hObject), FALSE);

    EXPECT_TRUE(StretchBmp(target.get(), &rect, source.handle, nullptr, &rect, &palette));
    // Unlike the palette, the stretching mode is not put back; a caller that needs its own mode
    // must set it again.
    EXPECT_EQ(::GetStretchBltMode(target->m_hDC), COLORONCOLOR);
    EXPECT_EQ(::GetCurrentObject(target->m_hDC, OBJ_PAL), previous.m_hObject);

    // Without a palette the selection is left as it is.
    EXPECT_TRUE(StretchBmp(target.get(), &rect, source.handle, nullptr, &rect, nullptr));
    EXPECT_EQ(::GetCurrentObject(target->m_hDC, OBJ_PAL), previous.m_hObject);
    ::SelectPalette(target->m_hDC, static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE)), FALSE);
}

TEST(StretchBmp, LeavesTheBitmapFreeToSelectElsewhere)
{
    const Source source(2, 2);
    Target target(2, 2);
    const RECT rect{0, 0, 2, 2};
    EXPECT_TRUE(StretchBmp(target.get(), &rect, source.handle, nullptr, &rect, nullptr));
    HDC other = ::CreateCompatibleDC(nullptr);
    // A bitmap can be selected into one device context at a time, so this would give null if the
    // call had left it selected in its own.
    EXPECT_NE(::SelectObject(other, source.handle), nullptr);
    ::DeleteDC(other);
}

TEST(StretchBmp, ABitmapSelectedElsewhereCopiesTheFirstMonochromePixel)
{
    const Source source(2, 2);
    Target target(2, 2);
    ::SetTextColor(target->m_hDC, RGB(0x11, 0x22, 0x33));
    // Holding the bitmap here makes the routine's own selection fail, and its memory context keeps
    // the 1 by 1 monochrome bitmap that each new one starts with.
    HDC holder = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ old = ::SelectObject(holder, source.handle);
    const RECT rect{0, 0, 2, 2};
    // The call still reports success, so the return value does not tell a caller that the bitmap
    // was in use elsewhere.
    EXPECT_TRUE(StretchBmp(target.get(), &rect, source.handle, nullptr, &rect, nullptr));
    const Pixels pixels = target.Read();
    // A monochrome pixel of 0 is drawn in the target's text colour, which is why an unusual one
    // was set above.
    EXPECT_EQ(pixels.At(0, 0), RGB(0x11, 0x22, 0x33));
    // At one to one, the single source pixel covers (0, 0) and nothing else, so the rest keeps its
    // earlier colour.
    EXPECT_EQ(pixels.At(1, 0), kUntouched);
    EXPECT_EQ(pixels.At(1, 1), kUntouched);
    ::SelectObject(holder, old);
    ::DeleteDC(holder);
}

} // namespace
