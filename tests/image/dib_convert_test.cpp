// DibFromBitmap and BitmapFromDib through the Win32 API alone: the DIB's bit count by the
// bitmap's depth, the worked block sizes, the pixels where GetBmpBits finds them, the round
// trip, unlocked blocks, and the context's palette put back.
#include "dib_fixtures.h"
#include "dibapi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace imagetest;

// Turns bitmaps into global DIB blocks and back, then inspects the blocks' size, header and lock
// count and compares the pixels with those of the source. Contexts, bitmaps and blocks sit in
// unique_ptrs with the deleters below, so an ASSERT that returns early still releases them. Where
// the depth of the resulting bitmap matters, a bitmap of that depth is first selected into the
// context, and it must be deselected before its owner deletes it.
struct DcDeleter
{
    void operator()(HDC hDC) const { ::DeleteDC(hDC); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct BlockDeleter
{
    void operator()(HGLOBAL hBlock) const { ::GlobalFree(hBlock); }
};
using UniqueBlock = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, BlockDeleter>;

// Red rises with the column and green with the row, so a mirrored, shifted or upside-down picture
// compares unequal. The products stay within a byte up to x = 6 and y = 4, which covers the sizes
// used here.
COLORREF Picture(int x, int y)
{
    return RGB(static_cast<BYTE>(40 * x), static_cast<BYTE>(60 * y), static_cast<BYTE>(x ^ y));
}

// Copies the header out, so the block is unlocked again before a check can fail. The block must be
// lockable and hold at least 40 bytes.
BITMAPINFOHEADER HeaderOf(HGLOBAL hBlock)
{
    BITMAPINFOHEADER header{};
    std::memcpy(&header, ::GlobalLock(hBlock), sizeof header);
    ::GlobalUnlock(hBlock);
    return header;
}

// GMEM_LOCKCOUNT masks the lock count out of the flags, so the query leaves the count itself
// unchanged.
bool Unlocked(HGLOBAL hBlock)
{
    return (::GlobalFlags(hBlock) & GMEM_LOCKCOUNT) == 0;
}

TEST(DibFromBitmap, BitCountBlockSizeAndBits)
{
    struct Case
    {
        int depth; // of the device bitmap
        int width;
        int height;
        WORD bitCount;
        SIZE_T blockSize;
    };
    // A block is header, colour table and rows padded to 4 bytes. For 100 x 10 at 1 bit, 100 bits
    // need 13 bytes, padded to 16, so ten rows take 160, and with a table of two 4-byte colours
    // the sum is 40 + 8 + 160 = 208.
    const Case cases[] = {
        {32, 3, 2, 24, 64},   // rows of 12 bytes
        {8, 5, 3, 8, 1088},   // 40 + 1024 + 24
        {1, 100, 10, 1, 208}, // 40 + 8 + 160
        {4, 7, 2, 4, 112},    // 40 + 64 + 8
        {16, 3, 2, 24, 64},   // 16 bits give 24
        {24, 3, 2, 24, 64},
    };
    const UniqueDc dc(::CreateCompatibleDC(nullptr));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.depth) + "-bit " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        // No initial bits are given, so the pixels are undefined and only sizes and header fields
        // are compared.
        const UniqueBitmap bitmap(::CreateBitmap(c.width, c.height, 1, c.depth, nullptr));
        ASSERT_TRUE(bitmap);
        const UniqueBlock block(DibFromBitmap(dc.get(), bitmap.get(), nullptr));
        ASSERT_TRUE(block);
        EXPECT_TRUE(Unlocked(block.get()));
        // The expected sizes are all multiples of 16, so an allocator that rounds up to 8 or 16
        // bytes still reports them exactly.
        EXPECT_EQ(::GlobalSize(block.get()), c.blockSize);
        const BITMAPINFOHEADER header = HeaderOf(block.get());
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, c.width);
        EXPECT_EQ(header.biHeight, c.height);
        EXPECT_EQ(header.biBitCount, c.bitCount);
        EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    }
}

TEST(DibFromBitmap, PixelsLieWhereGetBmpBitsFindsThem)
{
    const UniqueDc dc(::CreateCompatibleDC(nullptr));
    const UniqueBitmap bitmap(MakeBitmap(5, 3, Picture));
    const UniqueBlock block(DibFromBitmap(dc.get(), bitmap.get(), nullptr));
    ASSERT_TRUE(block);
    // pInfo and the bits point into the block, so the lock is held until the colours are decoded.
    auto* pInfo = static_cast<LPBITMAPINFO>(::GlobalLock(block.get()));
    const Colors colors = DecodeDib(pInfo, GetBmpBits(pInfo));
    ::GlobalUnlock(block.get());
    EXPECT_EQ(colors, ReadColors(bitmap.get()));
}

TEST(BitmapFromDib, RoundTripKeepsSizeAndPixels)
{
    for (const int depth : {1, 4, 8, 32})
    {
        SCOPED_TRACE(std::to_string(depth) + " bits");
        // A context whose bitmaps are of that depth.
        const UniqueDc dc(::CreateCompatibleDC(nullptr));
        // A new memory context holds a monochrome bitmap, and CreateCompatibleBitmap follows the
        // bitmap selected. Without this one every round would run at 1 bit.
        const UniqueBitmap selected(::CreateBitmap(1, 1, 1, depth, nullptr));
        // The old bitmap is kept to be selected again at the end of the round, because selected is
        // destroyed before dc and GDI does not delete a bitmap that is still in a context.
        const HGDIOBJ hOld = ::SelectObject(dc.get(), selected.get());
        const UniqueBitmap source(::CreateCompatibleBitmap(dc.get(), 6, 4));
        {
            // Painting uses a context of its own, so dc keeps its depth and source is in no
            // context when its bits are read.
            const UniqueDc paint(::CreateCompatibleDC(nullptr));
            const HGDIOBJ hPrev = ::SelectObject(paint.get(), source.get());
            // Black and white exist at each depth tried, so no colour is rounded. Pixels where x +
            // y is a multiple of 3 turn black, which gives diagonals that show a swapped row or
            // column.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x)
                    ::SetPixel(paint.get(), x, y, (x + y) % 3 ? RGB(255, 255, 255) : RGB(0, 0, 0));
            ::SelectObject(paint.get(), hPrev);
        }
        const UniqueBlock block(DibFromBitmap(dc.get(), source.get(), nullptr));
        ASSERT_TRUE(block);
        const UniqueBitmap back(BitmapFromDib(dc.get(), block.get(), nullptr));
        ASSERT_TRUE(back);
        EXPECT_TRUE(Unlocked(block.get()));
        BITMAP bm{};
        ASSERT_NE(::GetObjectW(back.get(), sizeof bm, &bm), 0);
        EXPECT_EQ(bm.bmWidth, 6);
        EXPECT_EQ(bm.bmHeight, 4);
        EXPECT_EQ(ReadColors(back.get()), ReadColors(source.get()));
        ::SelectObject(dc.get(), hOld);
    }
}

TEST(BitmapFromDib, BitFieldsBehindA40ByteHeaderTakeThePixelsAfterTheMasks)
{
    // 4 x 1 at 32 bits, the masks between header and pixels; and that DIB one byte short.
    const DWORD pixels[] = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0};
    // With these masks 0x00102030 reads as red 0x10, green 0x20, blue 0x30. If the masks were
    // taken for pixels, the first one would come out as pure red.
    const DWORD masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    BITMAPINFOHEADER header{40, 4, 1, 1, 32, BI_BITFIELDS, sizeof pixels, 0, 0, 0, 0};
    // 40 + 12 + 16 = 68 bytes, so the second round has 67 and lacks the last byte of the last
    // pixel.
    const SIZE_T size = sizeof header + sizeof masks + sizeof pixels;
    const UniqueDc dc(::CreateCompatibleDC(nullptr));
    const UniqueBitmap format(::CreateBitmap(1, 1, 1, 32, nullptr)); // bitmaps of 32 bits
    const HGDIOBJ hOld = ::SelectObject(dc.get(), format.get());
    for (const SIZE_T blockSize : {size, size - 1})
    {
        SCOPED_TRACE(blockSize);
        const UniqueBlock block(::GlobalAlloc(GHND, blockSize));
        auto* bytes = static_cast<BYTE*>(::GlobalLock(block.get()));
        std::memcpy(bytes, &header, sizeof header);
        std::memcpy(bytes + sizeof header, masks, sizeof masks);
        // Copies 16 bytes in the first round and 15 in the second, never past the end of the
        // block.
        std::memcpy(bytes + sizeof header + sizeof masks, pixels,
                    blockSize - sizeof header - sizeof masks);
        ::GlobalUnlock(block.get());
        const UniqueBitmap back(BitmapFromDib(dc.get(), block.get(), nullptr));
        if (blockSize < size)
        {
            EXPECT_EQ(back, nullptr);
            // Skips only the pixel check; the old bitmap is selected back after the loop.
            continue;
        }
        ASSERT_TRUE(back);
        EXPECT_EQ(ReadColors(back.get()), (Colors{4,
                                                  1,
                                                  {RGB(0x10, 0x20, 0x30), RGB(0x40, 0x50, 0x60),
                                                   RGB(0x70, 0x80, 0x90), RGB(0xA0, 0xB0, 0xC0)}}));
    }
    ::SelectObject(dc.get(), hOld);
}

TEST(BitmapFromDib, NullAndShortBlocksGiveNull)
{
    const UniqueDc dc(::CreateCompatibleDC(nullptr));
    const UniqueBitmap bitmap(MakeBitmap(4, 4, Picture));
    const UniqueBlock block(DibFromBitmap(dc.get(), bitmap.get(), nullptr));
    ASSERT_TRUE(block);
    // Each call has one null handle and is otherwise valid, so the null result can only come from
    // that argument.
    EXPECT_EQ(BitmapFromDib(nullptr, block.get(), nullptr), nullptr);
    EXPECT_EQ(BitmapFromDib(dc.get(), nullptr, nullptr), nullptr);
    EXPECT_EQ(DibFromBitmap(nullptr, bitmap.get(), nullptr), nullptr);
    EXPECT_EQ(DibFromBitmap(dc.get(), nullptr, nullptr), nullptr);

    // A block shorter than the pixels its header announces is never handed to the platform.
    const UniqueBlock shortBlock(::GlobalAlloc(GHND, 40 + 4 * 4 * 3 - 1));
    // Only the header is copied. It announces four rows of 12 bytes, so 40 + 48 = 88 bytes are
    // needed and the block was allocated with 87.
    std::memcpy(::GlobalLock(shortBlock.get()), ::GlobalLock(block.get()), 40);
    ::GlobalUnlock(block.get());
    ::GlobalUnlock(shortBlock.get());
    EXPECT_EQ(BitmapFromDib(dc.get(), shortBlock.get(), nullptr), nullptr);
    EXPECT_TRUE(Unlocked(shortBlock.get()));
}

TEST(Conversions, PutTheContextsPaletteBack)
{
    const UniqueDc dc(::CreateCompatibleDC(nullptr));
    LOGPALETTE log{0x300, 1, {{0x10, 0x20, 0x30, 0}}};
    const HPALETTE hMine = ::CreatePalette(&log);
    // Same entries as hMine but another handle, so comparing handles tells which of the two is
    // selected.
    const HPALETTE hPassed = ::CreatePalette(&log);
    // The default palette is kept so that hMine can be deselected before it is deleted.
    const HPALETTE hDefault = ::SelectPalette(dc.get(), hMine, FALSE);
    const UniqueBitmap bitmap(MakeBitmap(3, 2, Picture));
    // A null palette must leave the context's own selection alone just as a passed one does.
    for (const HPALETTE hPal : {hPassed, HPALETTE{nullptr}})
    {
        const UniqueBlock block(DibFromBitmap(dc.get(), bitmap.get(), hPal));
        ASSERT_TRUE(block);
        EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_PAL), hMine);
        const UniqueBitmap back(BitmapFromDib(dc.get(), block.get(), hPal));
        ASSERT_TRUE(back);
        EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_PAL), hMine);
    }
    ::SelectPalette(dc.get(), hDefault, FALSE);
    ::DeleteObject(hPassed);
    ::DeleteObject(hMine);
}

} // namespace
