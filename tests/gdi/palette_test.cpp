// Logical palettes: creation, counts, selection, deletion; device caps and realization on a
// true-colour display, and on a palette display (the 8-bit run of these tests).
#include "gdi_fixtures.h"

#include <gtest/gtest.h>

#include <array>

using namespace gditest;

namespace
{

// Builds logical palettes from plain entry lists and checks what GDI reports about them: counts,
// copies, selection, deletion, nearest matches and realization. MakePalette packs the entries
// behind a LOGPALETTE header in a byte buffer, and Grey supplies entries that can be told apart by
// index. DisplayDepth decides which realization tests run; the others skip themselves. Those tests
// depend on call order: a palette is selected first, then realized, and only then is the system
// palette or a nearest colour read.
UniquePalette MakePalette(std::vector<PALETTEENTRY> entries, WORD version = 0x300)
{
    // LOGPALETTE already contains one entry, so the buffer is one entry longer than needed, and a
    // list of none still has a whole struct behind the pointer.
    std::vector<BYTE> bytes(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(bytes.data());
    palette->palVersion = version;
    // The count narrows to a WORD, so a list must stay within 65535 entries.
    palette->palNumEntries = static_cast<WORD>(entries.size());
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!entries.empty())
        std::memcpy(bytes.data() + offsetof(LOGPALETTE, palPalEntry), entries.data(),
                    entries.size() * sizeof(PALETTEENTRY));
    return UniquePalette(CreatePalette(palette));
}

// Red and green hold the low byte of the index and blue the high byte, so entries past 255 stay
// distinct: 299 is 0x12B, giving red and green 0x2B and blue 1.
std::vector<PALETTEENTRY> Grey(size_t count)
{
    std::vector<PALETTEENTRY> entries;
    for (size_t i = 0; i < count; ++i)
        entries.push_back(
            {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i >> 8), 0});
    return entries;
}

int DisplayDepth()
{
    const UniqueDc dc = MemoryDc();
    return GetDeviceCaps(dc.get(), BITSPIXEL);
}

TEST(Palette, CountsAndCopies)
{
    // 300 does not fit in a byte, so a count or index cut to 8 bits would show; 0 covers the
    // palette without entries.
    for (size_t count : {0u, 1u, 16u, 256u, 300u})
    {
        SCOPED_TRACE(count);
        std::vector<PALETTEENTRY> entries = Grey(count);
        const UniquePalette palette = MakePalette(entries);
        ASSERT_NE(palette, nullptr);
        // back() is undefined on an empty vector, so a count of 0 skips this step.
        if (count)
            entries.back().peRed ^= 0xFF; // the palette keeps its own copy
        // A filler other than any tested count, so that even a count of 0 has to be written by the
        // call.
        WORD reported = 0xCCCC;
        EXPECT_EQ(GetObjectW(palette.get(), 2, &reported), 2);
        EXPECT_EQ(reported, count);
        // With no buffer the call answers with the total number of entries.
        EXPECT_EQ(GetPaletteEntries(palette.get(), 0, 0, nullptr), count);
        if (count == 300)
        {
            PALETTEENTRY last{};
            // Five entries are asked for but only index 299 is left, so the request is cut to one
            // and a single PALETTEENTRY is room enough.
            EXPECT_EQ(GetPaletteEntries(palette.get(), 299, 5, &last), 1u);
            EXPECT_EQ(last.peRed, static_cast<BYTE>(299));
            EXPECT_EQ(last.peBlue, 1);
        }
    }
    EXPECT_NE(MakePalette(Grey(2), 0x200), nullptr); // version not checked

    const UniquePalette palette = MakePalette(Grey(16));
    // The filler shows how far the call writes: 16 goes into the low half as 0x0010 and the high
    // half keeps 0xCCCC.
    DWORD buffer = 0xCCCCCCCC;
    EXPECT_EQ(GetObjectW(palette.get(), 4, &buffer), 2);
    EXPECT_EQ(buffer, 0xCCCC0010u); // one WORD written
    EXPECT_EQ(GetObjectW(palette.get(), 0, nullptr), 2);
    EXPECT_EQ(GetObjectW(palette.get(), 1, &buffer), 1);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

TEST(Palette, DefaultPaletteHasTheTwentyStaticColours)
{
    const HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    std::array<PALETTEENTRY, 20> entries{};
    ASSERT_EQ(GetPaletteEntries(stock, 0, 20, entries.data()), 20u);
    // A COLORREF has red in its low byte, so 0x000080 is dark red and 0xF0CAA6 has red A6, green
    // CA and blue F0.
    const COLORREF expected[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                 0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
                                 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00,
                                 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue), expected[i]) << i;
    // Deleting a stock object reports success but leaves it alive, which the type query then
    // confirms.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetObjectType(stock), OBJ_PAL);
}

TEST(Palette, SelectionReturnsThePreviousPalette)
{
    const UniqueDc dc = MemoryDc();
    const UniquePalette first = MakePalette(Grey(4));
    const UniquePalette second = MakePalette(Grey(8));
    EXPECT_EQ(SelectPalette(dc.get(), first.get(), FALSE), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(SelectPalette(dc.get(), second.get(), TRUE), first.get());
    // The marker shows that neither refused selection, null or a brush, sets a last error.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(SelectPalette(dc.get(), nullptr, FALSE), nullptr);
    EXPECT_EQ(SelectPalette(dc.get(), static_cast<HPALETTE>(GetStockObject(BLACK_BRUSH)), FALSE),
              nullptr);
    EXPECT_EQ(GetLastError(), 0xdeadbeefu);
    // The refused selections changed nothing: the second palette is still the current one.
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PAL), second.get());
    EXPECT_EQ(SelectPalette(nullptr, first.get(), FALSE), nullptr);
}

TEST(Palette, DeletedWhileSelectedIsGone)
{
    const UniqueDc dc = MemoryDc();
    // release() takes the handle from its owner, so the DeleteObject below is the only deletion.
    HPALETTE palette = MakePalette(Grey(4)).release();
    SelectPalette(dc.get(), palette, FALSE);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(GetObjectType(palette), 0u);
    EXPECT_NE(RealizePalette(dc.get()), GDI_ERROR); // falls back on the default palette
}

TEST(Palette, NearestIndex)
{
    // Entries 1 and 3 are equal. For (180, 20, 0) their squared distance is 20² + 20² = 800,
    // against 32800 for black.
    const UniquePalette palette =
        MakePalette({{0, 0, 0, 0}, {200, 0, 0, 0}, {0, 200, 0, 0}, {200, 0, 0, 0}});
    EXPECT_EQ(GetNearestPaletteIndex(palette.get(), RGB(180, 20, 0)), 1u); // first of a tie
    EXPECT_EQ(GetNearestPaletteIndex(palette.get(), RGB(0, 200, 0)), 2u);
    EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), CLR_INVALID);
}

TEST(Palette, TrueColourDisplayRealizesNothing)
{
    if (DisplayDepth() <= 8)
        GTEST_SKIP() << "palette display";
    const UniqueDc dc = MemoryDc();
    EXPECT_EQ(GetDeviceCaps(dc.get(), RASTERCAPS), 0xBE99);
    EXPECT_EQ(GetDeviceCaps(dc.get(), SIZEPALETTE), 0);
    EXPECT_EQ(GetDeviceCaps(dc.get(), NUMCOLORS), -1);
    EXPECT_EQ(GetDeviceCaps(dc.get(), NUMRESERVED), 20);
    EXPECT_EQ(GetDeviceCaps(dc.get(), COLORRES), 24);
    const UniquePalette palette = MakePalette(Grey(256));
    SelectPalette(dc.get(), palette.get(), FALSE);
    // The counter is compared with its earlier value, so realizations by other tests don't matter.
    const int before = posixtest::PaletteRealizations();
    EXPECT_EQ(RealizePalette(dc.get()), 0u);
    EXPECT_EQ(posixtest::PaletteRealizations(), before + 1);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(UpdateColors(dc.get()));
    EXPECT_FALSE(UpdateColors(nullptr));
    EXPECT_EQ(GetLastError(), 0xdeadbeefu);
}

TEST(Palette, PaletteDisplayTakesFreeEntriesInTheForeground)
{
    if (DisplayDepth() != 8)
        GTEST_SKIP() << "not a 256-colour display";
    const UniqueDc dc = MemoryDc();
    EXPECT_TRUE(GetDeviceCaps(dc.get(), RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(dc.get(), SIZEPALETTE), 256);
    const COLORREF fresh = RGB(0x12, 0x34, 0x56);
    // Only the first colour is new; white and black already have static entries, which is why the
    // foreground realization below counts 1.
    const UniquePalette palette =
        MakePalette({{0x12, 0x34, 0x56, 0}, {0xFF, 0xFF, 0xFF, 0}, {0x00, 0x00, 0x00, 0}});

    // In the background nothing changes: the colour maps to the nearest existing entry.
    SelectPalette(dc.get(), palette.get(), TRUE);
    EXPECT_EQ(RealizePalette(dc.get()), 0u);
    // Declared before the probe DC, so it is destroyed after the DC that still has it selected.
    const UniqueBitmap before(CreateCompatibleBitmap(nullptr, 1, 1));
    const UniqueDc probe = MemoryDc();
    SelectObject(probe.get(), before.get());
    EXPECT_NE(GetNearestColor(probe.get(), fresh), fresh);

    // In the foreground the new colour takes a free entry; the static ones stay.
    SelectPalette(dc.get(), palette.get(), FALSE);
    EXPECT_EQ(RealizePalette(dc.get()), 1u);
    std::array<PALETTEENTRY, 256> system{};
    ASSERT_EQ(GetSystemPaletteEntries(dc.get(), 0, 256, system.data()), 256u);
    int found = -1;
    for (int i = 0; i < 256; ++i)
        if (RGB(system[i].peRed, system[i].peGreen, system[i].peBlue) == fresh)
            found = i;
    // The static colours hold the first ten and last ten entries, leaving 10 to 245. No match
    // leaves found at -1, which fails here.
    EXPECT_GE(found, 10);
    EXPECT_LT(found, 246);
    EXPECT_EQ(RGB(system[0].peRed, system[0].peGreen, system[0].peBlue), RGB(0, 0, 0));
    EXPECT_EQ(RGB(system[255].peRed, system[255].peGreen, system[255].peBlue),
              RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(GetNearestColor(probe.get(), fresh), fresh);
    EXPECT_EQ(RealizePalette(dc.get()), 0u); // already there
}

// A foreground palette of more fresh colours than there are free entries: they take the free
// entries in order, once each however often a colour repeats, the rest map to existing ones,
// and the palette realized again finds every colour where it went.
TEST(Palette, ForegroundRealizationFillsTheFreeEntriesInOrder)
{
    if (DisplayDepth() != 8)
        GTEST_SKIP() << "not a 256-colour display";
    const UniqueDc dc = MemoryDc();
    std::array<PALETTEENTRY, 256> start{};
    ASSERT_EQ(GetSystemPaletteEntries(dc.get(), 0, 256, start.data()), 256u);
    std::vector<PALETTEENTRY> entries;
    // 240 colours that differ only in red, four more than the 236 free entries.
    for (int i = 0; i < 240; ++i)
        entries.push_back({static_cast<BYTE>(i), 0x5A, 0xA5, 0});
    entries.insert(entries.begin() + 3, entries[1]); // a repeat takes no entry of its own
    const UniquePalette palette = MakePalette(entries);

    SelectPalette(dc.get(), palette.get(), FALSE);
    // Reds 0 to 235 take entries 10 to 245; the repeat of red 1 and the last four reds are not
    // counted.
    EXPECT_EQ(RealizePalette(dc.get()), 236u);
    std::array<PALETTEENTRY, 256> system{};
    ASSERT_EQ(GetSystemPaletteEntries(dc.get(), 0, 256, system.data()), 256u);
    const auto colorAt = [&](int i)
    { return RGB(system[i].peRed, system[i].peGreen, system[i].peBlue); };
    for (int i = 0; i < 236; ++i)
        EXPECT_EQ(colorAt(10 + i), RGB(i, 0x5A, 0xA5)) << "entry " << 10 + i;
    // The outer and inner edges of both static blocks must still hold what they held at the start.
    for (int i : {0, 9, 246, 255})
        EXPECT_EQ(colorAt(i), RGB(start[i].peRed, start[i].peGreen, start[i].peBlue));
    EXPECT_EQ(RealizePalette(dc.get()), 0u);
}

} // namespace
