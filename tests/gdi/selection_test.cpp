// Selection rules of bitmaps and the memory DCs' shared first bitmap; object types, stale
// handles, leak counts and failure injection.
#include "gdi_fixtures.h"

#include <gtest/gtest.h>

using namespace gditest;
using posixtest::GdiKind;
using posixtest::LiveGdiObjects;

namespace
{

// These tests drive the GDI calls directly and check handle rules by return values, object types
// and live-object counts. Fresh memory DCs share one initial bitmap, while a created bitmap can be
// held by one DC at a time, so a DC must give it up before another can take it. Deleting a
// selected bitmap takes effect when it is deselected, whereas an unselected one goes stale at
// once. The later tests cover creation that is made to fail, row layout and default DC attributes.
TEST(Selection, ABitmapLivesInOneDcAtATime)
{
    const UniqueDc a = MemoryDc();
    const UniqueDc b = MemoryDc();
    const HGDIOBJ initial = GetCurrentObject(a.get(), OBJ_BITMAP);
    EXPECT_EQ(initial, GetCurrentObject(b.get(), OBJ_BITMAP)); // one shared handle
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    EXPECT_EQ(SelectObject(a.get(), bitmap), initial);

    // Seeds a value no call here reports, so the 6 below must come from the refused selection.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(SelectObject(b.get(), bitmap), nullptr);
    EXPECT_EQ(GetLastError(), 6u);
    EXPECT_EQ(GetCurrentObject(b.get(), OBJ_BITMAP), initial);
    EXPECT_EQ(GetPixel(b.get(), 2, 2), CLR_INVALID);
    EXPECT_EQ(GetCurrentObject(a.get(), OBJ_BITMAP), bitmap);

    EXPECT_EQ(SelectObject(a.get(), initial), bitmap);
    EXPECT_EQ(SelectObject(b.get(), bitmap), initial);

    // Deleted while selected: TRUE, alive until deselected.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GetObjectType(bitmap), OBJ_BITMAP);
    // Putting the shared bitmap back ends the last selection, which completes the pending deletion
    // and makes the handle stale.
    SelectObject(b.get(), initial);
    EXPECT_EQ(GetObjectType(bitmap), 0u);
}

TEST(Selection, DeletingTheDcReleasesItsBitmap)
{
    const UniqueBitmap bitmap(CreateBitmap(2, 2, 1, 32, nullptr));
    HDC first = CreateCompatibleDC(nullptr);
    // The bitmap is left selected on purpose: DeleteDC itself has to release it, or the selection
    // into the second DC would return null.
    SelectObject(first, bitmap.get());
    EXPECT_TRUE(DeleteDC(first));
    const UniqueDc second = MemoryDc();
    EXPECT_NE(SelectObject(second.get(), bitmap.get()), nullptr);
    EXPECT_EQ(GetObjectType(first), 0u);
}

TEST(Selection, TheInitialBitmapIsOneMonochromePixel)
{
    const UniqueDc dc = MemoryDc();
    const HGDIOBJ initial = GetCurrentObject(dc.get(), OBJ_BITMAP);
    BITMAP info{};
    EXPECT_EQ(GetObjectW(initial, sizeof info, &info), 32);
    // With no buffer the call returns the size needed: 32 bytes, where bmBits is an 8-byte pointer
    // aligned to offset 24.
    EXPECT_EQ(GetObjectW(initial, 0, nullptr), 32);
    EXPECT_EQ(info.bmType, 0);
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
    // One pixel at 1 bpp needs one bit, and rows are padded to 16 bits, which gives 2 bytes.
    EXPECT_EQ(info.bmWidthBytes, 2);
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmBits, nullptr);
    // The filler is nonzero so that the zeros checked below must have been written by the call.
    BYTE bits[4] = {0xCC, 0xCC, 0xCC, 0xCC};
    EXPECT_EQ(GetBitmapBits(static_cast<HBITMAP>(initial), sizeof bits, bits), 2);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 0);
    EXPECT_EQ(GetPixel(dc.get(), 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc.get(), 1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc.get(), 0, 1), CLR_INVALID);
    EXPECT_EQ(GetStockObject(21), nullptr);

    // The DC still reports the screen's depth but makes bitmaps like the one it holds.
    const UniqueBitmap screenLike(CreateCompatibleBitmap(nullptr, 1, 1));
    BITMAP screenInfo{};
    GetObjectW(screenLike.get(), sizeof screenInfo, &screenInfo);
    EXPECT_EQ(GetDeviceCaps(dc.get(), BITSPIXEL), screenInfo.bmBitsPixel);
    const UniqueBitmap compatible(CreateCompatibleBitmap(dc.get(), 5, 5));
    GetObjectW(compatible.get(), sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1);

    // Deleting the shared bitmap reports success but leaves it alive, since other memory DCs start
    // with the same handle.
    EXPECT_TRUE(DeleteObject(initial));
    EXPECT_EQ(GetObjectType(initial), OBJ_BITMAP);
}

TEST(Objects, TypesAndStaleHandles)
{
    const UniqueDc dc = MemoryDc();
    EXPECT_EQ(GetObjectType(dc.get()), OBJ_MEMDC);
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_PALETTE)), OBJ_PAL);
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
    // This bitmap is never selected, so DeleteObject kills the handle immediately and each later
    // use of it must fail.
    HBITMAP bitmap = CreateBitmap(1, 1, 1, 1, nullptr);
    EXPECT_TRUE(DeleteObject(bitmap));
    BITMAP info{};
    EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), 0);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(SelectObject(dc.get(), bitmap), nullptr);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(std::uintptr_t{0x1234})), 0u);
}

TEST(Objects, CreationFailuresLeaveNothingBehind)
{
    const int bitmaps = LiveGdiObjects(GdiKind::Bitmap);
    const int dcs = LiveGdiObjects(GdiKind::MemoryDc);
    const int palettes = LiveGdiObjects(GdiKind::Palette);
    // The three failures are used up by the DC, the bitmap and the palette below, in that order;
    // the fourth creation succeeds, hence dcs + 1.
    posixtest::FailNextGdiCreations(3);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 32, nullptr), nullptr);
    LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
    EXPECT_EQ(CreatePalette(&palette), nullptr);
    const UniqueDc dc = MemoryDc();
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(LiveGdiObjects(GdiKind::Bitmap), bitmaps);
    EXPECT_EQ(LiveGdiObjects(GdiKind::MemoryDc), dcs + 1);
    EXPECT_EQ(LiveGdiObjects(GdiKind::Palette), palettes);

    // A failed DIB bitmap leaves no bitmap behind either.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const DWORD pixel = 0x00FF00;
    posixtest::FailNextGdiCreations(1);
    EXPECT_EQ(CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, &pixel, &info, DIB_RGB_COLORS),
              nullptr);
    EXPECT_EQ(LiveGdiObjects(GdiKind::Bitmap), bitmaps);
}

TEST(Bitmaps, CreateBitmapTakesWordAlignedRows)
{
    const BYTE rows[] = {0x80, 0x00, 0x40, 0x00}; // 2 x 2 mono: (0,0) and (1,1) white
    // Two pixels at 1 bpp fill one byte, padded to two, so the second row starts at rows[2]. Its
    // 0x40 is binary 01 in the top two bits: black, then white.
    const UniqueBitmap bitmap(CreateBitmap(2, 2, 1, 1, rows));
    const UniqueDc dc = MemoryDc();
    SelectObject(dc.get(), bitmap.get());
    EXPECT_EQ(GetPixel(dc.get(), 0, 0), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(GetPixel(dc.get(), 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc.get(), 1, 1), RGB(0xFF, 0xFF, 0xFF));
    // Two planes are refused here, and so is a depth of 7 bits on the next line.
    EXPECT_EQ(CreateBitmap(2, 2, 2, 1, rows), nullptr);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 7, rows), nullptr);
}

} // namespace

namespace
{

TEST(Attributes, DefaultsAndChanges)
{
    const UniqueDc dc = MemoryDc();
    EXPECT_EQ(GetTextColor(dc.get()), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc.get()), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(GetStretchBltMode(dc.get()), BLACKONWHITE);
    // The setter returns the colour it replaces, so this also confirms the default.
    EXPECT_EQ(SetTextColor(dc.get(), RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(dc.get()), RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(nullptr), CLR_INVALID);
}

} // namespace
