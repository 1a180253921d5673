// StretchBlt and BitBlt: Windows' choice of rows and columns when shrinking and growing,
// mirroring by negative extents, destination pixels outside the source left alone, and
// copies between monochrome and colour surfaces.
#include "gdi_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

using namespace gditest;

namespace
{

constexpr COLORREF kUntouched = RGB(0x77, 0x77, 0x77);

// Source pixel (x, y) shows RGB(x, y, 0x55).
COLORREF Id(int x, int y)
{
    return RGB(static_cast<BYTE>(x), static_cast<BYTE>(y), 0x55);
}

// A memory DC holding a 32-bpp bitmap.
struct Canvas
{
    UniqueDc dc = MemoryDc();
    UniqueBitmap bitmap;
    HGDIOBJ old = nullptr;
    int width;
    int height;

    Canvas(int w, int h, bool ids) : width(w), height(h)
    {
        std::vector<COLORREF> colors;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                colors.push_back(ids ? Id(x, y) : kUntouched);
        bitmap.reset(MakeBitmap(w, h, colors));
        old = SelectObject(dc.get(), bitmap.get());
    }
    ~Canvas() { SelectObject(dc.get(), old); }
    HDC get() const { return dc.get(); }

    // One row or column as source ids ("_" untouched): x ids along a row, y ids down a column.
    std::string Row(int y) const
    {
        std::ostringstream text;
        for (int x = 0; x < width; ++x)
            text << (x ? " " : "") << Describe(GetPixel(dc.get(), x, y), true);
        return text.str();
    }
    std::string Column(int x) const
    {
        std::ostringstream text;
        for (int y = 0; y < height; ++y)
            text << (y ? " " : "") << Describe(GetPixel(dc.get(), x, y), false);
        return text.str();
    }
    static std::string Describe(COLORREF c, bool xs)
    {
        if (c == kUntouched)
            return "_";
        return std::to_string(xs ? GetRValue(c) : GetGValue(c));
    }
};

struct AxisCase
{
    int from;
    int to;
    const char* columns; // source columns a row of the destination shows
    const char* rows;    // source rows a column shows; null: same as columns
};

const AxisCase kAxisCases[] = {
    {5, 3, "1 2 4", nullptr},
    {5, 2, "2 4", "0 3"},
    {7, 3, "1 4 6", nullptr},
    {4, 3, "0 2 3", nullptr},
    {6, 4, "1 2 4 5", nullptr},
    {8, 3, "2 4 7", nullptr},
    {10, 1, "8", "0"},
    {5, 1, "3", "0"},
    {2, 1, "0", nullptr},
    {3, 7, "0 0 1 1 1 2 2", nullptr},
    {2, 4, "0 0 1 1", "0 0 1 1"},
    {2, 5, "0 0 0 1 1", nullptr},
    {3, 8, "0 0 0 1 1 2 2 2", nullptr},
    {4, 4, "0 1 2 3", "0 1 2 3"},
};

TEST(StretchBlt, PicksWindowsColumnsAndRows)
{
    for (const AxisCase& c : kAxisCases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        {
            const Canvas source(c.from, 1, true);
            const Canvas target(c.to, 1, false);
            SetStretchBltMode(target.get(), COLORONCOLOR);
            ASSERT_TRUE(
                StretchBlt(target.get(), 0, 0, c.to, 1, source.get(), 0, 0, c.from, 1, SRCCOPY));
            EXPECT_EQ(target.Row(0), c.columns);
        }
        if (c.rows)
        {
            const Canvas source(1, c.from, true);
            const Canvas target(1, c.to, false);
            SetStretchBltMode(target.get(), COLORONCOLOR);
            ASSERT_TRUE(
                StretchBlt(target.get(), 0, 0, 1, c.to, source.get(), 0, 0, 1, c.from, SRCCOPY));
            EXPECT_EQ(target.Column(0), c.rows);
        }
    }
}

TEST(StretchBlt, ShrinksFiveByFiveKeepingFirstRowsAndLastColumns)
{
    const Canvas source(5, 5, true);
    const Canvas target(2, 2, false);
    ASSERT_TRUE(StretchBlt(target.get(), 0, 0, 2, 2, source.get(), 0, 0, 5, 5, SRCCOPY));
    EXPECT_EQ(GetPixel(target.get(), 0, 0), Id(2, 0));
    EXPECT_EQ(GetPixel(target.get(), 1, 0), Id(4, 0));
    EXPECT_EQ(GetPixel(target.get(), 0, 1), Id(2, 3));
    EXPECT_EQ(GetPixel(target.get(), 1, 1), Id(4, 3));
}

struct MirrorCase
{
    const char* name;
    int sourceWidth, targetWidth;
    int xd, wd, xs, ws;
    const char* row;
};

const MirrorCase kMirrorCases[] = {
    {"negative destination width", 4, 6, 4, -4, 0, 4, "_ 3 2 1 0 _"},
    {"negative destination width from 5", 4, 6, 5, -4, 0, 4, "_ _ 3 2 1 0"},
    {"negative source width from 4", 4, 4, 0, 4, 4, -4, "_ 3 2 1"},
    {"negative source width from 3", 4, 4, 0, 4, 3, -4, "3 2 1 0"},
    {"both negative", 4, 6, 4, -4, 4, -4, "_ 1 2 3 _ _"},
    {"grown and mirrored past the edge", 3, 6, 6, -6, 0, 3, "_ 2 2 1 1 0"},
    // Spans past the bitmap's edge are scaled whole; a group whose kept column lies outside
    // shows the nearest one inside.
    {"grown past the edge", 2, 4, 0, 4, 0, 3, "0 1 1 _"},
    {"shrunk past the edge", 3, 2, 0, 2, 0, 4, "1 2"},
    {"into one column past the edge", 1, 1, 0, 1, 0, 3, "0"},
    {"mirrored and shrunk", 5, 3, 0, 3, 5, -5, "4 3 1"},
    // One column: the span's rightmost column is dropped first, mirrored or not.
    {"mirrored into one column", 3, 1, 0, 1, 2, -3, "0"},
    {"mirrored past the edge into one column", 3, 1, 0, 1, 3, -3, "1"},
};

TEST(StretchBlt, NegativeExtentsMirrorAndSpansPastTheEdge)
{
    for (const MirrorCase& c : kMirrorCases)
    {
        SCOPED_TRACE(c.name);
        const Canvas source(c.sourceWidth, 1, true);
        const Canvas target(c.targetWidth, 1, false);
        ASSERT_TRUE(
            StretchBlt(target.get(), c.xd, 0, c.wd, 1, source.get(), c.xs, 0, c.ws, 1, SRCCOPY));
        EXPECT_EQ(target.Row(0), c.row);
    }
}

TEST(StretchBlt, NegativeHeightsMirrorRows)
{
    {
        const Canvas source(1, 3, true);
        const Canvas target(1, 4, false);
        ASSERT_TRUE(StretchBlt(target.get(), 0, 3, 1, -3, source.get(), 0, 0, 1, 3, SRCCOPY));
        EXPECT_EQ(target.Column(0), "_ 2 1 0");
    }
    {
        const Canvas source(2, 2, true);
        const Canvas target(2, 2, false);
        ASSERT_TRUE(StretchBlt(target.get(), 0, 0, 2, 2, source.get(), 0, 2, 2, -2, SRCCOPY));
        EXPECT_EQ(target.Row(0), "_ _");
        EXPECT_EQ(target.Column(0), "_ 1");
    }
}

// The destination 40 x 30, the source DC still holding its first 1 x 1 monochrome bitmap.
TEST(StretchBlt, PixelsOutsideTheSourceAreLeftAlone)
{
    struct Case
    {
        const char* name;
        bool stretch;
        int srcWidth, srcHeight;
        int block; // the changed top-left square
    };
    const Case cases[] = {{"stretch 1:1", true, 40, 30, 1},
                          {"bit blit", false, 40, 30, 1},
                          {"stretch 2x", true, 20, 15, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Canvas target(40, 30, false);
        SetTextColor(target.get(), RGB(0x11, 0x22, 0x33));
        SetBkColor(target.get(), RGB(0xAA, 0xBB, 0xCC));
        const UniqueDc source = MemoryDc();
        ASSERT_TRUE(c.stretch ? StretchBlt(target.get(), 0, 0, 40, 30, source.get(), 0, 0,
                                           c.srcWidth, c.srcHeight, SRCCOPY)
                              : BitBlt(target.get(), 0, 0, 40, 30, source.get(), 0, 0, SRCCOPY));
        const posixtest::GdiPixels pixels = posixtest::ReadDcPixels(target.get());
        ASSERT_EQ(pixels.width, 40);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(pixels.At(x, y),
                          x < c.block && y < c.block ? RGB(0x11, 0x22, 0x33) : kUntouched)
                    << x << "," << y;
    }
}

TEST(BitBlt, ClipsToBothSurfaces)
{
    const Canvas source(3, 2, true);
    {
        const Canvas target(5, 4, false);
        ASSERT_TRUE(BitBlt(target.get(), 0, 0, 5, 4, source.get(), -1, -1, SRCCOPY));
        EXPECT_EQ(target.Row(2), "_ 0 1 2 _");
        EXPECT_EQ(target.Row(0), "_ _ _ _ _");
        EXPECT_EQ(target.Column(1), "_ 0 1 _");
        EXPECT_EQ(target.Row(3), "_ _ _ _ _");
        EXPECT_EQ(GetPixel(target.get(), 3, 2), Id(2, 1));
    }
    {
        const Canvas target(8, 6, false);
        ASSERT_TRUE(StretchBlt(target.get(), 0, 0, 8, 6, source.get(), 0, 0, 4, 3, SRCCOPY));
        EXPECT_EQ(target.Row(0), "0 0 1 1 2 2 _ _");
        EXPECT_EQ(target.Column(0), "0 0 1 1 _ _");
    }
    {
        const Canvas target(3, 2, false);
        ASSERT_TRUE(StretchBlt(target.get(), 0, 0, 3, 2, source.get(), 0, 0, 6, 4, SRCCOPY));
        // The source cut to 3 x 2, the destination scaled with it to 2 x 1.
        EXPECT_EQ(target.Row(0), "1 2 _");
        EXPECT_EQ(target.Row(1), "_ _ _");
    }
}

// A whole-bitmap copy onto a bitmap of its size and format may share the pixels until either
// is drawn on: each must still keep only what was drawn on it, whichever is drawn first and
// however the copies chain.
TEST(BitBlt, WholeCopiesKeepTheirOwnPixelsWhicheverIsDrawnOn)
{
    const Canvas source(4, 3, true);
    const Canvas first(4, 3, false);
    const Canvas second(4, 3, false);
    const Canvas third(4, 3, false);
    ASSERT_TRUE(BitBlt(first.get(), 0, 0, 4, 3, source.get(), 0, 0, SRCCOPY));
    ASSERT_TRUE(StretchBlt(second.get(), 0, 0, 4, 3, first.get(), 0, 0, 4, 3, SRCCOPY));
    ASSERT_TRUE(BitBlt(third.get(), 0, 0, 4, 3, second.get(), 0, 0, SRCCOPY));
    for (const Canvas* copy : {&first, &second, &third})
        EXPECT_EQ(copy->Row(2), "0 1 2 3");

    // The source drawn on: no copy follows.
    EXPECT_NE(SetPixel(source.get(), 1, 2, kUntouched), CLR_INVALID);
    EXPECT_EQ(source.Row(2), "0 _ 2 3");
    for (const Canvas* copy : {&first, &second, &third})
        EXPECT_EQ(copy->Row(2), "0 1 2 3");

    // A copy in the middle of the chain drawn on, by a blit and by a single pixel.
    ASSERT_TRUE(BitBlt(second.get(), 0, 0, 2, 1, source.get(), 2, 2, SRCCOPY));
    EXPECT_NE(SetPixel(second.get(), 3, 2, kUntouched), CLR_INVALID);
    EXPECT_EQ(second.Row(0), "2 3 2 3");
    EXPECT_EQ(second.Row(2), "0 1 2 _");
    EXPECT_EQ(first.Row(0), "0 1 2 3");
    EXPECT_EQ(third.Row(0), "0 1 2 3");
    EXPECT_EQ(third.Row(2), "0 1 2 3");
    EXPECT_EQ(source.Row(0), "0 1 2 3");

    // Read back whole, each shows its own pixels.
    std::array<DWORD, 12> bits{};
    ASSERT_EQ(GetBitmapBits(third.bitmap.get(), sizeof bits, bits.data()), LONG{sizeof bits});
    EXPECT_EQ(bits[11] & 0xFFFFFF, Id(3, 2) >> 16 | (Id(3, 2) & 0xFF00) | (Id(3, 2) & 0xFF) << 16);
}

TEST(BitBlt, OverlappingCopiesWithinOneBitmapReadTheOriginalPixels)
{
    struct Case
    {
        int dx, dy, sx, sy;
        const char* row2;    // row 2 afterwards, as x ids
        const char* column2; // column 2 afterwards, as y ids
    };
    const Case cases[] = {
        {1, 1, 0, 0, "0 0 1 2 3", "0 0 1 2 3"}, // down and right: rows copied bottom first
        {0, 0, 1, 1, "1 2 3 4 4", "1 2 3 4 4"}, // up and left
        {1, 0, 0, 1, "0 0 1 2 3", "1 2 3 4 4"}, // right and up
    };
    for (const Case& c : cases)
    {
        const Canvas canvas(5, 5, true);
        ASSERT_TRUE(BitBlt(canvas.get(), c.dx, c.dy, 4, 4, canvas.get(), c.sx, c.sy, SRCCOPY));
        EXPECT_EQ(canvas.Row(2), c.row2) << c.dx << "," << c.dy;
        EXPECT_EQ(canvas.Column(2), c.column2) << c.dx << "," << c.dy;
    }
}

TEST(BitBlt, ConvertsBetweenMonochromeAndColour)
{
    // Monochrome to colour: 0 bits take the text colour, 1 bits the background colour.
    const BYTE rows[] = {0x40, 0x00}; // 2 x 1: black, white
    const UniqueBitmap mono(CreateBitmap(2, 1, 1, 1, rows));
    const UniqueDc monoDc = MemoryDc();
    SelectObject(monoDc.get(), mono.get());
    const Canvas colour(2, 1, false);
    SetTextColor(colour.get(), RGB(1, 2, 3));
    SetBkColor(colour.get(), RGB(4, 5, 6));
    ASSERT_TRUE(BitBlt(colour.get(), 0, 0, 2, 1, monoDc.get(), 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(colour.get(), 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(colour.get(), 1, 0), RGB(4, 5, 6));

    // Colour to monochrome: the source's background colour becomes 1, the rest 0.
    SetBkColor(colour.get(), RGB(4, 5, 6));
    ASSERT_TRUE(BitBlt(monoDc.get(), 0, 0, 2, 1, colour.get(), 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(monoDc.get(), 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(monoDc.get(), 1, 0), RGB(0xFF, 0xFF, 0xFF));
}

TEST(StretchBlt, ModesAndRasterOperations)
{
    const UniqueDc dc = MemoryDc();
    EXPECT_EQ(GetStretchBltMode(dc.get()), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc.get(), COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc.get(), HALFTONE), COLORONCOLOR);
    EXPECT_EQ(GetStretchBltMode(dc.get()), HALFTONE);
    EXPECT_EQ(SetStretchBltMode(dc.get(), 0), 0);
    const Canvas source(2, 2, true);
    const Canvas target(2, 2, false);
    EXPECT_FALSE(BitBlt(target.get(), 0, 0, 2, 2, source.get(), 0, 0, SRCPAINT));
    EXPECT_EQ(target.Row(0), "_ _");
    EXPECT_FALSE(BitBlt(target.get(), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
}

} // namespace
