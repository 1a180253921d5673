// What a BMP writer relies on from GetDIBits: the sizing call gives the exact size in every
// format, run-length streams decode to the pixels of the uncompressed DIB of the same depth,
// and no picture, noise included, needs more than twice the uncompressed size (but for 4-bpp
// rows 7 pixels wide, 2 bytes more a row).
#include "gdi_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using namespace gditest;

namespace
{

using Picture = std::function<COLORREF(int x, int y)>;

COLORREF Noise(int x, int y)
{
    std::minstd_rand random(static_cast<unsigned>(y * 7919 + x + 1));
    return static_cast<COLORREF>(random() & 0xFFFFFF);
}

// Patterns that cost an encoder the most: stray pixels between short runs, and alternation.
COLORREF Pattern(int x, int y, int period, int strays)
{
    const int phase = (x + y) % period;
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 255, 255)};
    return phase < strays ? colours[(phase + y) % 2] : colours[2 + y % 2];
}

struct PictureCase
{
    const char* name;
    Picture color;
};

const PictureCase kPictures[] = {
    {"noise", Noise},
    {"two strays, run of 3", [](int x, int y) { return Pattern(x, y, 5, 2); }},
    {"one stray, run of 3", [](int x, int y) { return Pattern(x, y, 4, 1); }},
    {"alternation", [](int x, int y) { return Pattern(x, y, 2, 2); }},
    {"three strays, run of 3", [](int x, int y) { return Pattern(x, y, 6, 3); }},
    {"flat", [](int, int) { return RGB(0, 0, 255); }},
};

struct Format
{
    WORD bitCount;
    DWORD compression;
};

const Format kFormats[] = {{1, BI_RGB},  {4, BI_RGB},  {8, BI_RGB},        {16, BI_RGB},
                           {24, BI_RGB}, {32, BI_RGB}, {16, BI_BITFIELDS}, {32, BI_BITFIELDS},
                           {4, BI_RLE4}, {8, BI_RLE8}};

std::vector<COLORREF> Colors(int width, int height, const Picture& color)
{
    std::vector<COLORREF> colors;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colors.push_back(color(x, y));
    return colors;
}

// A header with room behind it for 256 colours or three masks.
struct Info
{
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

Info MakeInfo(int width, int height, Format format)
{
    Info info;
    info.header = {sizeof(BITMAPINFOHEADER),
                   width,
                   height,
                   1,
                   format.bitCount,
                   format.compression,
                   0,
                   0,
                   0,
                   0,
                   0};
    return info;
}

size_t UncompressedSize(int width, int height, int bitCount)
{
    return ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4 * height;
}

// The DIB's bits in a buffer of exactly the size the sizing call reported (so that the
// sanitizer sees any byte written past it).
std::vector<BYTE> FetchBits(HBITMAP bitmap, int height, Info& info)
{
    const UniqueDc dc = MemoryDc();
    if (GetDIBits(dc.get(), bitmap, 0, height, nullptr, info.get(), DIB_RGB_COLORS) == 0)
        return {};
    std::vector<BYTE> bits(info.header.biSizeImage);
    const DWORD reported = info.header.biSizeImage;
    if (GetDIBits(dc.get(), bitmap, 0, height, bits.data(), info.get(), DIB_RGB_COLORS) != height)
        return {};
    EXPECT_EQ(info.header.biSizeImage, reported) << "the bits call keeps the reported size";
    return bits;
}

std::vector<COLORREF> Decode(Info info, const std::vector<BYTE>& bits, int width, int height)
{
    info.header.biSizeImage = static_cast<DWORD>(bits.size());
    const TrueColorDc dc;
    const UniqueBitmap bitmap(
        CreateDIBitmap(dc.get(), &info.header, CBM_INIT, bits.data(), info.get(), DIB_RGB_COLORS));
    return bitmap ? ReadBack(bitmap.get(), width, height) : std::vector<COLORREF>{};
}

TEST(GetDibitsForWriters, SizingCallGivesTheSizeTheBitsCallWrites)
{
    for (const Format format : kFormats)
        for (const auto& picture : kPictures)
            for (const int width : {1, 7, 13, 64})
            {
                const int height = 3;
                SCOPED_TRACE(std::to_string(format.bitCount) + " bpp, compression " +
                             std::to_string(format.compression) + ", " + picture.name + ", width " +
                             std::to_string(width));
                const UniqueBitmap bitmap(
                    MakeBitmap(width, height, Colors(width, height, picture.color)));
                Info info = MakeInfo(width, height, format);
                const std::vector<BYTE> bits = FetchBits(bitmap.get(), height, info);
                ASSERT_FALSE(bits.empty());
                if (format.compression == BI_RLE4 || format.compression == BI_RLE8)
                {
                    // The stream's own end of bitmap is its last two bytes.
                    EXPECT_EQ(bits[bits.size() - 2], 0);
                    EXPECT_EQ(bits.back(), 1);
                }
                else
                    EXPECT_EQ(bits.size(), UncompressedSize(width, height, format.bitCount));
            }
}

TEST(GetDibitsForWriters, RunLengthDecodesLikeUncompressedWithinTwiceItsSize)
{
    for (const Format format : {Format{4, BI_RLE4}, Format{8, BI_RLE8}})
        for (const auto& picture : kPictures)
            for (int width = 1; width <= 40; ++width)
                for (const int height : {1, 4})
                {
                    SCOPED_TRACE(std::to_string(format.bitCount) + " bpp, " + picture.name + ", " +
                                 std::to_string(width) + " x " + std::to_string(height));
                    const UniqueBitmap bitmap(
                        MakeBitmap(width, height, Colors(width, height, picture.color)));
                    Info packed = MakeInfo(width, height, {format.bitCount, BI_RGB});
                    Info encoded = MakeInfo(width, height, format);
                    const std::vector<BYTE> plain = FetchBits(bitmap.get(), height, packed);
                    const std::vector<BYTE> stream = FetchBits(bitmap.get(), height, encoded);
                    ASSERT_FALSE(stream.empty());
                    // 4-bpp rows 7 pixels wide are the one width that may need 2 bytes more.
                    const size_t slack = format.bitCount == 4 && width == 7 ? 2 * height : 0;
                    EXPECT_LE(stream.size(), 2 * plain.size() + slack);
                    const std::vector<COLORREF> expected = Decode(packed, plain, width, height);
                    ASSERT_EQ(expected.size(), static_cast<size_t>(width * height));
                    EXPECT_EQ(Decode(encoded, stream, width, height), expected);
                }
}

TEST(GetDibitsForWriters, WideNoiseStaysWithinTwiceItsSize)
{
    for (const Format format : {Format{4, BI_RLE4}, Format{8, BI_RLE8}})
        for (const int width : {255, 256, 257, 509, 510, 511, 1000})
        {
            SCOPED_TRACE(std::to_string(format.bitCount) + " bpp, width " + std::to_string(width));
            const int height = 2;
            const UniqueBitmap bitmap(MakeBitmap(width, height, Colors(width, height, Noise)));
            Info encoded = MakeInfo(width, height, format);
            const std::vector<BYTE> stream = FetchBits(bitmap.get(), height, encoded);
            ASSERT_FALSE(stream.empty());
            EXPECT_LE(stream.size(), 2 * UncompressedSize(width, height, format.bitCount));
        }
}

// A bits call given less room than the stream needs is refused without writing past what it
// was given, and given exactly the room decodes like the uncompressed DIB: for a true-colour
// bitmap and for an 8-bit one whose rows are encoded where they lie.
TEST(GetDibitsForWriters, ABitsCallWritesNothingPastTheRoomItIsGiven)
{
    constexpr int kWidth = 300;
    constexpr int kHeight = 30;
    const UniqueBitmap trueColor(MakeBitmap(kWidth, kHeight, Colors(kWidth, kHeight, Noise)));
    std::vector<BYTE> indexes(static_cast<size_t>(kWidth * kHeight));
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<BYTE>((i / 5) * 37 % 7 + (i % 11 == 0 ? 1 : 0));
    const UniqueBitmap eightBit(CreateBitmap(kWidth, kHeight, 1, 8, indexes.data()));
    ASSERT_TRUE(eightBit);
    struct Case
    {
        const char* name;
        HBITMAP bitmap;
        Format format;
    };
    const Case cases[] = {{"32 bpp as RLE8", trueColor.get(), {8, BI_RLE8}},
                          {"32 bpp as RLE4", trueColor.get(), {4, BI_RLE4}},
                          {"8 bpp as RLE8", eightBit.get(), {8, BI_RLE8}}};
    const UniqueDc dc = MemoryDc();
    for (const Case& c : cases)
    {
        Info sized = MakeInfo(kWidth, kHeight, c.format);
        ASSERT_EQ(GetDIBits(dc.get(), c.bitmap, 0, kHeight, nullptr, sized.get(), DIB_RGB_COLORS),
                  1);
        const DWORD size = sized.header.biSizeImage;
        Info packed = MakeInfo(kWidth, kHeight, {c.format.bitCount, BI_RGB});
        const std::vector<COLORREF> expected =
            Decode(packed, FetchBits(c.bitmap, kHeight, packed), kWidth, kHeight);
        ASSERT_EQ(expected.size(), static_cast<size_t>(kWidth * kHeight));
        for (const DWORD given : {size, size - 1, size / 2, DWORD{2}, DWORD{1}})
        {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(given) + " of " +
                         std::to_string(size) + " bytes");
            Info info = MakeInfo(kWidth, kHeight, c.format);
            info.header.biSizeImage = given;
            std::vector<BYTE> bits(given); // exactly the room given, for the sanitizer
            const int lines =
                GetDIBits(dc.get(), c.bitmap, 0, kHeight, bits.data(), info.get(), DIB_RGB_COLORS);
            if (given < size)
            {
                EXPECT_EQ(lines, 0);
                continue;
            }
            ASSERT_EQ(lines, kHeight);
            EXPECT_EQ(info.header.biSizeImage, size);
            EXPECT_EQ(Decode(info, bits, kWidth, kHeight), expected);
        }
    }
}

} // namespace
