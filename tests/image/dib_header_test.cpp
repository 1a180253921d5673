// Header arithmetic, palettes from colour tables and copies of global blocks, through the
// Win32 API alone (these run on Windows too).
#include "dibapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Feeds hand-made headers, 3 x 2 pixels unless changed, to the functions that derive the colour
// count, the table's byte size and the position of the bits, then builds palettes from colour
// tables and copies global blocks. The three header results depend on each other, since the count
// times 4 gives the table size and that, added to biSize, gives the offset. A palette takes its
// number of entries from the same count, narrowed to 16 bits.
BITMAPINFO Header(WORD nBitCount, DWORD nClrUsed, DWORD nSize = sizeof(BITMAPINFOHEADER),
                  DWORD nCompression = BI_RGB)
{
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = nSize;
    bmi.bmiHeader.biWidth = 3;
    bmi.bmiHeader.biHeight = 2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = nBitCount;
    bmi.bmiHeader.biCompression = nCompression;
    bmi.bmiHeader.biClrUsed = nClrUsed;
    return bmi;
}

TEST(DibHeader, ColourCountsTableSizesAndBitsOffsets)
{
    struct Case
    {
        WORD bitCount;
        DWORD clrUsed;
        DWORD size;
        DWORD compression;
        DWORD colors;
        DWORD tableBytes;
        size_t bitsOffset;
    };
    // A biClrUsed other than 0 overrides the bit count, even above 256 or at 24 bits. With 0, only
    // 1, 4 and 8 bits have a table, of 2, 16 and 256 colours. For 16385 colours the table takes
    // 65540 bytes, which wraps to 4 at 16 bits, so the bits are expected at 40 + 4 = 44.
    const Case cases[] = {
        {1, 0, 40, BI_RGB, 2, 8, 48},
        {4, 0, 40, BI_RGB, 16, 64, 104},
        {8, 0, 40, BI_RGB, 256, 1024, 1064},
        {8, 16, 40, BI_RGB, 16, 64, 104},
        {8, 300, 40, BI_RGB, 300, 1200, 1240},
        {24, 0, 40, BI_RGB, 0, 0, 40},
        {24, 256, 40, BI_RGB, 256, 1024, 1064},
        {16, 0, 40, BI_RGB, 0, 0, 40},
        {32, 0, 40, BI_RGB, 0, 0, 40},
        {2, 0, 40, BI_RGB, 0, 0, 40},
        {0, 0, 40, BI_RGB, 0, 0, 40},
        // No room for the colour masks, compressed or not.
        {16, 0, 40, BI_BITFIELDS, 0, 0, 40},
        {8, 0, 40, BI_RLE8, 256, 1024, 1064},
        // A longer header is stepped over whole.
        {8, 0, 108, BI_RGB, 256, 1024, 1132},
        {24, 0, 124, BI_RGB, 0, 0, 124},
        // The table's byte size wraps at 16 bits in GetBmpBits only.
        {8, 16384, 40, BI_RGB, 16384, 65536, 40},
        {8, 16385, 40, BI_RGB, 16385, 65540, 44},
        {24, 65536, 40, BI_RGB, 65536, 262144, 40},
        {1, 0x40000001, 40, BI_RGB, 0x40000001, 4, 44}, // 32-bit byte size, wrapped too
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.bitCount << " bits, biClrUsed " << c.clrUsed << ", biSize " << c.size);
        BITMAPINFO bmi = Header(c.bitCount, c.clrUsed, c.size, c.compression);
        EXPECT_EQ(GetBmpColorCount(bmi), c.colors);
        EXPECT_EQ(GetBmpPaletteSize(bmi), c.tableBytes);
        // Only the distance is computed. No colour table or pixels follow bmi, so the returned
        // pointer must not be read through.
        const auto* base = reinterpret_cast<const BYTE*>(&bmi);
        EXPECT_EQ(static_cast<size_t>(GetBmpBits(&bmi) - base), c.bitsOffset);
    }
}

TEST(DibHeader, FieldsAsStored)
{
    BITMAPINFO bmi = Header(8, 0);
    bmi.bmiHeader.biWidth = -7;
    bmi.bmiHeader.biHeight = -5;
    EXPECT_EQ(GetBmpWidth(bmi), -7);
    EXPECT_EQ(GetBmpHeight(bmi), -5); // top-down: no sign removed
    // Whatever is not BI_RGB counts as compressed, including BI_BITFIELDS and a value that names
    // no format.
    const DWORD compressions[] = {BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, 0x12345678};
    for (DWORD compression : compressions)
    {
        bmi.bmiHeader.biCompression = compression;
        EXPECT_EQ(IsBmpCompressed(bmi), compression == BI_RGB ? FALSE : TRUE) << compression;
    }
}

// Reads the entries back through GDI, so the tests compare what the palette really holds and not
// what was passed in.
std::vector<PALETTEENTRY> Entries(CPalette& palette)
{
    std::vector<PALETTEENTRY> entries(static_cast<size_t>(palette.GetEntryCount()));
    ::GetPaletteEntries(palette, 0, static_cast<UINT>(entries.size()), entries.data());
    return entries;
}

TEST(DibPalette, EntriesComeFromTheTableInPaletteOrder)
{
    std::vector<RGBQUAD> colors(256);
    // RGBQUAD stores blue, green, red, while PALETTEENTRY starts with red. The three channels of
    // an entry always differ, so a swap shows; at i = 255 they are 255, 0 and 1. The 0x77 in the
    // reserved byte must not reach peFlags.
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i + 1), static_cast<BYTE>(i + 2),
                     0x77};
    colors[0] = {0x10, 0x20, 0x30, 0x40};

    CPalette palette;
    const BITMAPINFO bmi = Header(8, 0);
    ASSERT_TRUE(CreateBmpPalette(&bmi, colors.data(), &palette));
    const std::vector<PALETTEENTRY> entries = Entries(palette);
    ASSERT_EQ(entries.size(), 256u);
    // The third byte of the first colour, 0x30, becomes red and its first, 0x10, becomes blue.
    EXPECT_EQ(entries[0].peRed, 0x30);
    EXPECT_EQ(entries[0].peGreen, 0x20);
    EXPECT_EQ(entries[0].peBlue, 0x10);
    EXPECT_EQ(entries[0].peFlags, 0);
    for (size_t i = 1; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].peRed, colors[i].rgbRed) << i;
        EXPECT_EQ(entries[i].peGreen, colors[i].rgbGreen) << i;
        EXPECT_EQ(entries[i].peBlue, colors[i].rgbBlue) << i;
        EXPECT_EQ(entries[i].peFlags, 0) << i;
    }
}

TEST(DibPalette, CountIsNarrowedTo16Bits)
{
    const RGBQUAD colors[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    CPalette palette;
    // At 24 bits the count comes from biClrUsed alone. 65536 narrows to 0, which is refused like a
    // header without colours.
    BITMAPINFO bmi = Header(24, 65536);
    EXPECT_FALSE(CreateBmpPalette(&bmi, colors, &palette));
    EXPECT_EQ(palette.m_hObject, nullptr);

    // 65537 narrows to 1, so a single entry is read, well within the two-colour table.
    bmi.bmiHeader.biClrUsed = 65537;
    ASSERT_TRUE(CreateBmpPalette(&bmi, colors, &palette));
    const std::vector<PALETTEENTRY> entries = Entries(palette);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].peRed, 3);
    EXPECT_EQ(entries[0].peBlue, 1);
}

TEST(DibPalette, RefusedWithoutColoursOrWhereItCannotFill)
{
    const RGBQUAD colors[16] = {};
    // 24 bits with biClrUsed 0 give no colours, hence nothing to build a palette from.
    const BITMAPINFO none = Header(24, 0);
    const BITMAPINFO some = Header(4, 0);
    // Shared by the four refusals, none of which may attach a handle to it.
    CPalette palette;
    EXPECT_FALSE(CreateBmpPalette(&none, colors, &palette));
    EXPECT_FALSE(CreateBmpPalette(nullptr, colors, &palette));
    EXPECT_FALSE(CreateBmpPalette(&some, nullptr, &palette));
    EXPECT_FALSE(CreateBmpPalette(&some, colors, nullptr));
    EXPECT_EQ(palette.m_hObject, nullptr);

    // A palette object that already holds a palette is left as it is.
    ASSERT_TRUE(CreateBmpPalette(&some, colors, &palette));
    // The handle is compared as well as the count, because a replacement palette would also have
    // 16 entries.
    const HGDIOBJ hFirst = palette.m_hObject;
    EXPECT_FALSE(CreateBmpPalette(&some, colors, &palette));
    EXPECT_EQ(palette.m_hObject, hFirst);
    EXPECT_EQ(palette.GetEntryCount(), 16);
}

TEST(GlobalCopy, CopiesTheWholeBlockAndLeavesTheSource)
{
    EXPECT_EQ(DuplicateGlobalBlock(nullptr), nullptr);

    const HGLOBAL hSource = ::GlobalAlloc(GHND, 37);
    ASSERT_NE(hSource, nullptr);
    // The system may round 37 up, so the real size is used from here on.
    const SIZE_T nSize = ::GlobalSize(hSource);
    auto* pSource = static_cast<BYTE*>(::GlobalLock(hSource));
    // Multiplying by 7 gives each of the first 256 bytes a different value, so a shifted or
    // partial copy is noticed.
    for (SIZE_T i = 0; i < nSize; ++i)
        pSource[i] = static_cast<BYTE>(i * 7 + 1);
    // Copied while locked, because the pointer is not to be used after the unlock.
    const std::vector<BYTE> before(pSource, pSource + nSize);
    ::GlobalUnlock(hSource);

    const HGLOBAL hCopy = DuplicateGlobalBlock(hSource);
    ASSERT_NE(hCopy, nullptr);
    EXPECT_NE(hCopy, hSource);
    ASSERT_EQ(::GlobalSize(hCopy), nSize);
    const auto* pCopy = static_cast<const BYTE*>(::GlobalLock(hCopy));
    EXPECT_EQ(std::vector<BYTE>(pCopy, pCopy + nSize), before);
    ::GlobalUnlock(hCopy);
    // Locked anew, since a movable block may have another address by now.
    pSource = static_cast<BYTE*>(::GlobalLock(hSource));
    EXPECT_EQ(std::vector<BYTE>(pSource, pSource + nSize), before);
    ::GlobalUnlock(hSource);
    // Both are left unlocked: a further unlock finds nothing to undo.
    EXPECT_FALSE(::GlobalUnlock(hCopy));
    EXPECT_FALSE(::GlobalUnlock(hSource));
    ::GlobalFree(hCopy);
    ::GlobalFree(hSource);
}

} // namespace
