// CreateDIBitmap / GetDIBits round trips for every uncompressed format, both orientations and
// all three header sizes; GetDIBits' output formats and sizing calls; malformed headers.
#include "gdi_fixtures.h"

#include <gtest/gtest.h>

#include <array>

using namespace gditest;

namespace
{

// Three pixels leave padding in every row up to 24 bpp (9 data bytes of 12 at 24 bpp) and end
// mid-byte at 1 and 4 bpp, so a reader that ignores row alignment gets the second row wrong.
constexpr int kWidth = 3;
constexpr int kHeight = 2;
// Exact in 5-5-5 and 5-6-5 as well as in 24 bits (green also in 6 bits).
constexpr std::array<COLORREF, 6> kColors = {RGB(0xFF, 0, 0),       RGB(0, 0xFF, 0),
                                             RGB(0, 0, 0xFF),       RGB(0xFF, 0xFF, 0xFF),
                                             RGB(0x84, 0x10, 0xC6), RGB(0x10, 0xE7, 0x84)};

// One source layout for the round-trip test. The masks are in red, green, blue order and stay zero
// for BI_RGB rows, where MakeDib supplies the channel layout itself.
struct Format
{
    const char* name;
    WORD bitCount;
    DWORD compression;
    std::array<DWORD, 3> masks; // bit fields only
};

// The last entry keeps red in the low byte, the reverse of plain 32 bpp, so a decoder that ignores
// the masks would swap red and blue and fail on the first pixel.
constexpr Format kFormats[] = {
    {"1 bpp", 1, BI_RGB, {}},
    {"4 bpp", 4, BI_RGB, {}},
    {"8 bpp", 8, BI_RGB, {}},
    {"16 bpp 5-5-5", 16, BI_RGB, {}},
    {"24 bpp", 24, BI_RGB, {}},
    {"32 bpp", 32, BI_RGB, {}},
    {"16 bpp fields 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
    {"32 bpp fields, blue low", 32, BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}},
};

// Moves the top bits of an 8-bit channel into the place a mask describes. Shift counts the zero
// bits below the mask, width its run of ones: 0x84 with mask 0x07E0 gives shift 5 and width 6, so
// 0x84 >> 2 = 0x21, which lands as 0x0420. The mask must be nonzero, or the first loop finds no
// end, and its ones must be contiguous, at most 8, and stay below bit 31.
DWORD Pack(BYTE value, DWORD mask)
{
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    int width = 0;
    while ((mask >> (shift + width)) & 1)
        ++width;
    return (static_cast<DWORD>(value >> (8 - width)) << shift) & mask;
}

// Gives the colour pixel i should have, counting from the top left. A 1-bpp table holds two
// entries, so pixels there alternate between the first two colours, while deeper formats use all
// six.
COLORREF SourceColor(const Format& format, int i)
{
    return format.bitCount == 1 ? kColors[static_cast<size_t>(i % 2)]
                                : kColors[static_cast<size_t>(i)];
}

// Builds the 3 x 2 picture in the given format. The parts must be appended in the order they have
// in memory: header, masks or colour table, then bits, because Dib only grows at its end.
Dib MakeDib(const Format& format, DWORD headerSize, bool topDown)
{
    // A negative height marks the rows as stored from the top down; a positive one means the
    // bottom row comes first.
    Dib dib(headerSize, kWidth, topDown ? -kHeight : kHeight, format.bitCount, format.compression);
    if (format.compression == BI_BITFIELDS)
    {
        // Behind a 40-byte header the masks are three separate DWORDs. The 108- and 124-byte
        // headers have fields for them at offset 40, so there they are written in place and
        // nothing is appended.
        if (headerSize == 40)
            for (DWORD mask : format.masks)
                dib.Append32(mask);
        else
            dib.SetHeaderMasks(format.masks[0], format.masks[1], format.masks[2]);
    }
    if (format.bitCount <= 8)
    {
        // At 4 and 8 bpp the table is shorter than the depth allows, 6 entries instead of 16 or
        // 256, so biClrUsed must state the count; zero would mean a full table.
        const size_t entries = format.bitCount == 1 ? 2 : kColors.size();
        dib.Header().biClrUsed = static_cast<DWORD>(entries);
        for (size_t i = 0; i < entries; ++i)
            dib.AppendColor(kColors[i]);
    }
    // Records where the info part ends. It has to come after the last mask or colour and before
    // AppendBits, since Bits() points to this offset.
    dib.EndInfo();
    // Rows are rounded up to whole DWORDs: at 24 bpp, 3 pixels are 72 bits, (72 + 31) / 32 = 3
    // DWORDs, so 12 bytes.
    const size_t stride = ((kWidth * format.bitCount + 31) / 32) * 4;
    std::vector<BYTE> bits(stride * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
    {
        // y counts from the top of the picture. In a bottom-up DIB row 0 therefore lands last, at
        // offset stride, and row 1 at offset 0.
        const size_t row = (topDown ? y : kHeight - 1 - y) * stride;
        for (int x = 0; x < kWidth; ++x)
        {
            const int i = y * kWidth + x;
            const COLORREF c = SourceColor(format, i);
            // Up to 8 bpp the stored value is a table index, above that the colour itself. The
            // 5-5-5 masks are spelled out here because a BI_RGB format carries none.
            DWORD value = 0;
            if (format.bitCount <= 8)
                value = static_cast<DWORD>(format.bitCount == 1 ? i % 2 : i);
            else if (format.compression == BI_BITFIELDS)
                value = Pack(GetRValue(c), format.masks[0]) | Pack(GetGValue(c), format.masks[1]) |
                        Pack(GetBValue(c), format.masks[2]);
            else if (format.bitCount == 16)
                value = Pack(GetRValue(c), 0x7C00) | Pack(GetGValue(c), 0x03E0) |
                        Pack(GetBValue(c), 0x001F);
            else
                value = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            switch (format.bitCount)
            {
            // The leftmost pixel takes the highest bit. Indexes 0 1 0 of the top row become 0x40
            // and 1 0 1 of the next 0xA0; the OR relies on the buffer starting out zeroed.
            case 1:
                bits[row] |= static_cast<BYTE>(value << (7 - x));
                break;
            // Two pixels share a byte, the left one in the high half: the top row's indexes 0 1 2
            // become 0x01 0x20.
            case 4:
                bits[row + x / 2] |= static_cast<BYTE>(value << (x % 2 ? 0 : 4));
                break;
            // Whole-byte formats store the value low byte first, so a 24-bpp 0xRRGGBB lands in
            // memory as blue, green, red.
            default:
                for (int b = 0; b < format.bitCount / 8; ++b)
                    bits[row + x * (format.bitCount / 8) + b] = static_cast<BYTE>(value >> (8 * b));
            }
        }
    }
    dib.AppendBits(bits);
    return dib;
}

// A memory DC holding a screen-format bitmap: it knows which colours the display can show.
struct ScreenFormat
{
    // The members are initialised in this order, and it matters: old is the result of selecting
    // the bitmap into the DC, so both must exist before it.
    UniqueDc dc = MemoryDc();
    UniqueBitmap bitmap{CreateCompatibleBitmap(nullptr, 1, 1)};
    HGDIOBJ old = SelectObject(dc.get(), bitmap.get());
    // The destructor body runs before the members are released, so the bitmap is already out of
    // the DC when its holder deletes it. A bitmap still selected into a DC cannot be deleted.
    ~ScreenFormat() { SelectObject(dc.get(), old); }
    // The expected colours go through here because the new bitmaps take the display's format; on a
    // 16-bit screen, say, a colour may come back slightly changed.
    COLORREF Shown(COLORREF c) const { return GetNearestColor(dc.get(), c); }
};

TEST(CreateDIBitmap, RoundTripsEveryFormatOrientationAndHeaderSize)
{
    const ScreenFormat screen;
    // Eight formats, three header sizes and two orientations make 48 DIBs, all of which must yield
    // the same picture, apart from 1 bpp with its two colours.
    for (const Format& format : kFormats)
        for (DWORD headerSize : {40u, 108u, 124u})
            for (bool topDown : {false, true})
            {
                SCOPED_TRACE(testing::Message() << format.name << ", header " << headerSize
                                                << (topDown ? ", top-down" : ", bottom-up"));
                Dib dib = MakeDib(format, headerSize, topDown);
                const UniqueBitmap bitmap(dib.Create());
                ASSERT_NE(bitmap, nullptr);
                BITMAP info{};
                ASSERT_EQ(GetObjectW(bitmap.get(), sizeof info, &info), int{sizeof info});
                EXPECT_EQ(info.bmWidth, kWidth);
                EXPECT_EQ(info.bmHeight, kHeight);
                const std::vector<COLORREF> pixels = ReadBack(bitmap.get(), kWidth, kHeight);
                // ReadBack returns an empty vector when GetDIBits fails, so the size has to be
                // asserted before the loop indexes into it.
                ASSERT_EQ(pixels.size(), size_t{kWidth * kHeight});
                // ReadBack lists rows from the top whichever way the source was stored, so one
                // index formula serves both orientations.
                for (int i = 0; i < kWidth * kHeight; ++i)
                    EXPECT_EQ(pixels[static_cast<size_t>(i)], screen.Shown(SourceColor(format, i)))
                        << "pixel " << i;
            }
}

TEST(CreateDIBitmap, MakesScreenFormatBitmapsAndZeroOnesWithoutInit)
{
    BITMAPINFOHEADER header{sizeof header, 4, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Without CBM_INIT neither bits nor colour info are needed, and the header supplies just the
    // size. Its 24 bpp must not decide the depth of the bitmap, which is compared with the
    // device's own below.
    const UniqueBitmap bitmap(CreateDIBitmap(nullptr, &header, 0, nullptr, nullptr, 0));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetObjectW(bitmap.get(), sizeof info, &info);
    const UniqueDc dc = MemoryDc();
    EXPECT_EQ(info.bmBitsPixel, GetDeviceCaps(dc.get(), BITSPIXEL));
    EXPECT_EQ(info.bmPlanes, 1);
    for (COLORREF c : ReadBack(bitmap.get(), 4, 2))
        EXPECT_EQ(c, RGB(0, 0, 0));
}

TEST(CreateDIBitmap, RefusesMalformedHeaders)
{
    struct Case
    {
        const char* name;
        DWORD size;
        LONG width, height;
        WORD bitCount;
        DWORD compression;
        DWORD sizeImage;
    };
    // Each case has a single defect. An uncompressed DIB's data length follows from its width and
    // depth, so sizeImage may be 0 there; a run-length stream has no such formula, which is why a
    // missing size counts as malformed.
    const Case cases[] = {
        {"short header", 20, 2, 2, 8, BI_RGB, 0},
        {"zero width", 40, 0, 2, 8, BI_RGB, 0},
        {"3 bpp", 40, 2, 2, 3, BI_RGB, 0},
        {"fields at 24 bpp", 40, 2, 2, 24, BI_BITFIELDS, 0},
        {"RLE8 at 4 bpp", 40, 2, 2, 4, BI_RLE8, 8},
        {"unknown compression", 40, 2, 2, 8, 9, 0},
        {"RLE without a size", 40, 8, 2, 8, BI_RLE8, 0},
        {"top-down RLE", 40, 8, -2, 8, BI_RLE8, 4},
    };
    const std::vector<BYTE> bits(64, 0);
    // Counted before the loop, so that the comparison at the end shows whether a refused call left
    // a half-made bitmap behind.
    const int bitmapsBefore = posixtest::LiveGdiObjects(posixtest::GdiKind::Bitmap);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The full 256-entry table sits directly behind the header, so an 8-bpp case that gets as
        // far as reading colours stays within the struct.
        struct
        {
            BITMAPINFOHEADER header;
            RGBQUAD colors[256];
        } info{};
        info.header = {c.size,      c.width, c.height, 1, c.bitCount, c.compression,
                       c.sizeImage, 0,       0,        0, 0};
        // A marker value, so that the expected error must have been set by this call and not left
        // over from the case before.
        SetLastError(0xdeadbeef);
        EXPECT_EQ(CreateDIBitmap(nullptr, &info.header, CBM_INIT, bits.data(),
                                 reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  nullptr);
        EXPECT_EQ(GetLastError(), 87u);
    }
    EXPECT_EQ(posixtest::LiveGdiObjects(posixtest::GdiKind::Bitmap), bitmapsBefore);
}

TEST(CreateDIBitmap, RefusesRunLengthHeadersAnnouncingMorePixelsThanABitmapHolds)
{
    // Two bytes of data (end of bitmap) for 60000 x 60000 pixels: refused before any room is
    // taken for them, as out of memory; 4096 x 4096 still decodes.
    const BYTE bits[] = {0, 1};
    // 60000 x 60000 is 3,600,000,000 pixels, more than a signed 32-bit count can hold though an
    // unsigned one could; 4096 x 4096 is 16,777,216. Both use the same two-byte stream, so only
    // the announced size can explain the different outcome.
    for (const auto& [side, accepted] : {std::pair{60000, false}, std::pair{4096, true}})
    {
        SCOPED_TRACE(side);
        struct
        {
            BITMAPINFOHEADER header;
            RGBQUAD colors[256];
        } info{};
        // biClrUsed is 0, which at 8 bpp means a full table of 256 entries, hence the array of
        // that length.
        info.header = {40, side, side, 1, 8, BI_RLE8, sizeof bits, 0, 0, 0, 0};
        const HDC hdc = CreateCompatibleDC(nullptr);
        const HBITMAP hBitmap =
            CreateDIBitmap(hdc, &info.header, CBM_INIT, bits, reinterpret_cast<BITMAPINFO*>(&info),
                           DIB_RGB_COLORS);
        EXPECT_EQ(hBitmap != nullptr, accepted);
        if (!accepted)
        {
            EXPECT_EQ(GetLastError(), 8u);
        }
        DeleteObject(hBitmap);
        DeleteDC(hdc);
    }
}

// A 30 x 1 bitmap of the screen's format, as item 3's measurements used.
HBITMAP Row30()
{
    // The caller owns the bitmap, and the tests hand it to a UniqueBitmap at once. No initial bits
    // are passed, so they should check headers and return values, not pixels.
    return CreateBitmap(30, 1, 1, 32, nullptr);
}

TEST(GetDIBits, SizingCallWithoutBitCountReportsTheBitmapsFormat)
{
    const UniqueDc dc = MemoryDc();
    const UniqueBitmap bitmap(Row30());
    BITMAPINFO info{};
    // A bit count of 0 asks for the bitmap's own description. The other fields are filled with odd
    // values, so any field the call forgets to write shows up in the checks below.
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), 99, 77, 5, 0, BI_RGB, 0x5555, 0x1111, 0x2222, 7, 0x4444};
    info.bmiColors[0] = {1, 2, 3, 4};
    ASSERT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, 1, nullptr, &info, DIB_RGB_COLORS), 1);
    const BITMAPINFOHEADER& h = info.bmiHeader;
    EXPECT_EQ(h.biWidth, 30);
    EXPECT_EQ(h.biHeight, 1);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biCompression, BI_BITFIELDS);
    // 30 pixels of 4 bytes each, already a multiple of 4, so no padding is added.
    EXPECT_EQ(h.biSizeImage, 120u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
    EXPECT_EQ(info.bmiColors[0].rgbBlue, 1); // nothing written after the header
}

TEST(GetDIBits, SizingCallsPerBitCount)
{
    struct Case
    {
        WORD bitCount;
        DWORD sizeImage;
        size_t entries;
    };
    // The sizes are one DWORD-aligned row of 30 pixels: at 1 bpp 30 bits round up to 4 bytes, at 4
    // bpp 120 bits to 16, at 8 bpp 240 bits to 32, and at 24 bpp 720 bits to 92. The entries are
    // the length of the colour table expected at that depth.
    const Case cases[] = {{1, 4, 2}, {4, 16, 16}, {8, 32, 256}, {24, 92, 0}, {32, 120, 0}};
    const UniqueDc dc = MemoryDc();
    const UniqueBitmap bitmap(Row30());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bitCount);
        // One entry more than the largest table, so that the check just past the end stays inside
        // the array at 8 bpp too.
        struct
        {
            BITMAPINFOHEADER header;
            RGBQUAD colors[257];
        } info{};
        info.header = {
            sizeof(BITMAPINFOHEADER), 30, 1, 1, c.bitCount, BI_RGB, 0, 0x1111, 0x2222, 7, 0x4444};
        // Fills the table with a marker. The first entry behind the expected table must still
        // carry it, which at 24 and 32 bpp means that entry 0 is untouched.
        std::memset(info.colors, 0xCC, sizeof info.colors);
        ASSERT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, 1, nullptr,
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  1);
        EXPECT_EQ(info.header.biSizeImage, c.sizeImage);
        EXPECT_EQ(info.header.biCompression, BI_RGB);
        // Unlike the resolution and biClrImportant, which keep the caller's values when a bit
        // count is given, biClrUsed goes from 7 to 0.
        EXPECT_EQ(info.header.biClrUsed, 0u);
        EXPECT_EQ(info.header.biXPelsPerMeter, 0x1111); // kept
        EXPECT_EQ(info.header.biClrImportant, 0x4444u);
        EXPECT_EQ(info.colors[c.entries].rgbBlue, 0xCC) << "table longer than expected";
        if (c.entries)
        {
            EXPECT_EQ(info.colors[c.entries - 1].rgbRed, 0xFF); // white closes every table
        }
    }
}

TEST(GetDIBits, MapsToStandardTablesAtOneFourAndEightBits)
{
    struct Case
    {
        WORD bitCount;
        COLORREF color;
        BYTE index;
    };
    // The depths have separate tables, so an index means nothing without its bit count: the light
    // grey 0xC0C0C0 is entry 8 at 4 bpp but entry 7 at 8 bpp.
    const Case cases[] = {
        {1, RGB(0x7F, 0xC6, 0x3A), 1},  {1, RGB(0x89, 0x8B, 0x68), 0},
        {4, RGB(0x80, 0x80, 0x80), 7},  {4, RGB(0xC0, 0xC0, 0xC0), 8},
        {8, RGB(0x10, 0x20, 0x30), 73}, {8, RGB(0x88, 0x90, 0x00), 44},
        {8, RGB(0x33, 0x44, 0x20), 82}, {8, RGB(0xC0, 0xC0, 0xC0), 7},
    };
    const UniqueDc dc = MemoryDc();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bpp, colour " << std::hex << c.color);
        const UniqueBitmap bitmap(MakeBitmap(1, 1, {c.color}));
        struct
        {
            BITMAPINFOHEADER header;
            RGBQUAD colors[256];
        } info{};
        info.header = {sizeof(BITMAPINFOHEADER), 1, 1, 1, c.bitCount, BI_RGB, 0, 0, 0, 0, 0};
        // One row of one pixel, padded to 4 bytes, fits exactly in a DWORD.
        DWORD bits = 0;
        ASSERT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, 1, &bits,
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  1);
        // The low byte of the DWORD is the first byte in memory on a little-endian machine. The
        // single pixel fills its top bits at 1 and 4 bpp, so the index has to be shifted down:
        // 0x70 >> 4 = 7 for the 4-bit grey.
        const BYTE first = static_cast<BYTE>(bits);
        const BYTE index = c.bitCount == 8 ? first : static_cast<BYTE>(first >> (8 - c.bitCount));
        EXPECT_EQ(index, c.index);
    }
}

TEST(GetDIBits, WritesTwentyFourAndThirtyTwoBitRowsInEitherOrientation)
{
    const std::vector<COLORREF> colors(kColors.begin(), kColors.end());
    const UniqueBitmap bitmap(MakeBitmap(kWidth, kHeight, colors));
    const UniqueDc dc = MemoryDc();
    for (WORD bitCount : {WORD{24}, WORD{32}})
        for (bool topDown : {false, true})
        {
            SCOPED_TRACE(testing::Message() << bitCount << (topDown ? " top-down" : " bottom-up"));
            BITMAPINFO info{};
            info.bmiHeader = {sizeof(BITMAPINFOHEADER),
                              kWidth,
                              topDown ? -kHeight : kHeight,
                              1,
                              bitCount,
                              BI_RGB,
                              0,
                              0,
                              0,
                              0,
                              0};
            const size_t stride = ((kWidth * bitCount + 31) / 32) * 4;
            // Prefilled with a marker, so that a byte the call leaves unwritten does not pass for
            // a zero, above all the fourth byte of a 32-bpp pixel.
            std::vector<BYTE> bits(stride * kHeight, 0xCC);
            ASSERT_EQ(
                GetDIBits(dc.get(), bitmap.get(), 0, kHeight, bits.data(), &info, DIB_RGB_COLORS),
                kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    // Byte offset of picture pixel (x, y). For the last pixel of the top row in a
                    // bottom-up 24-bpp buffer that is 1 * 12 + 2 * 3 = 18; stored top-down it
                    // would be 6.
                    const size_t at = (topDown ? y : kHeight - 1 - y) * stride + x * (bitCount / 8);
                    const COLORREF c = kColors[static_cast<size_t>(y * kWidth + x)];
                    EXPECT_EQ(bits[at], GetBValue(c));
                    EXPECT_EQ(bits[at + 1], GetGValue(c));
                    EXPECT_EQ(bits[at + 2], GetRValue(c));
                    if (bitCount == 32)
                    {
                        EXPECT_EQ(bits[at + 3], 0);
                    }
                }
        }
}

TEST(GetDIBits, RefusesBadHandlesAndLinesPastTheEnd)
{
    const UniqueDc dc = MemoryDc();
    const UniqueBitmap bitmap(Row30());
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 30, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // Exactly one row of 30 pixels at 4 bytes, so the buffer fits the header and each refusal
    // below comes from the handle or the line number.
    std::vector<BYTE> bits(120);
    EXPECT_EQ(GetDIBits(nullptr, bitmap.get(), 0, 1, bits.data(), &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(dc.get(), nullptr, 0, 1, bits.data(), &info, DIB_RGB_COLORS), 0);
    // The bitmap has one row, so 0 is its only scan line and a start at 1 lies past the end.
    EXPECT_EQ(GetDIBits(dc.get(), bitmap.get(), 1, 1, bits.data(), &info, DIB_RGB_COLORS), 0);
}

} // namespace

namespace
{

// A run-length header with room for the colour table GetDIBits writes behind it.
struct RunLengthInfo
{
    // Bit counts other than 8 get BI_RLE4, so callers should pass just 8 or 4. The image size
    // starts at 0 and is filled in by the sizing call.
    RunLengthInfo(LONG width, LONG height, WORD bitCount)
    {
        header = {sizeof(BITMAPINFOHEADER),
                  width,
                  height,
                  1,
                  bitCount,
                  bitCount == 8 ? BI_RLE8 : BI_RLE4,
                  0,
                  0,
                  0,
                  0,
                  0};
    }
    // The cast works because header is the first member and the colours follow it directly, the
    // layout of a BITMAPINFO with a longer table. Reordering the members or adding one in front
    // would break it.
    BITMAPINFO* Bmi() { return reinterpret_cast<BITMAPINFO*>(this); }

    BITMAPINFOHEADER header;
    RGBQUAD colors[256] = {};
};

TEST(GetDIBits, EncodesRunLengthStreamsThatDecodeBack)
{
    // Runs, stray pixels and a stretch without repeats, on an odd width.
    constexpr int kW = 13;
    constexpr int kH = 3;
    const COLORREF red = RGB(0xFF, 0, 0);
    const COLORREF blue = RGB(0, 0, 0xFF);
    const COLORREF white = RGB(0xFF, 0xFF, 0xFF);
    const COLORREF black = RGB(0, 0, 0);
    // A run of five, four single pixels, then two pairs, so the encoder has to switch between
    // repeats and literals within a row.
    const std::vector<COLORREF> row0 = {red,   red,  red,   red,   red,  blue, white,
                                        black, blue, white, white, blue, blue};
    // Nine pixels without a repeat, an odd number of literals, followed by a run of four.
    const std::vector<COLORREF> row1 = {blue,  white, black, blue, white, black, blue,
                                        white, black, red,   red,  red,   red};
    const std::vector<COLORREF> row2(kW, white);
    std::vector<COLORREF> colors;
    for (const auto* row : {&row0, &row1, &row2})
        colors.insert(colors.end(), row->begin(), row->end());
    const UniqueBitmap bitmap(MakeBitmap(kW, kH, colors));
    const TrueColorDc dc;
    for (WORD bitCount : {WORD{8}, WORD{4}})
    {
        SCOPED_TRACE(bitCount);
        RunLengthInfo info(kW, kH, bitCount);
        auto* bmi = info.Bmi();
        // With no buffer the call measures the stream, stores its length in biSizeImage and
        // returns 1 rather than a line count. The same header then goes into the next call, where
        // that length tells how large the buffer is.
        ASSERT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, kH, nullptr, bmi, DIB_RGB_COLORS), 1);
        const DWORD size = info.header.biSizeImage;
        ASSERT_GT(size, 0u);
        // Eight marker bytes follow the announced length; the first of them is checked afterwards
        // to show that the encoder stopped where it said it would.
        std::vector<BYTE> stream(size + 8, 0xCC);
        ASSERT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, kH, stream.data(), bmi, DIB_RGB_COLORS), kH);
        EXPECT_EQ(info.header.biSizeImage, size);
        EXPECT_EQ(stream[size - 2], 0); // end of bitmap
        EXPECT_EQ(stream[size - 1], 1);
        EXPECT_EQ(stream[size], 0xCC);
        // Decodes with the header and colour table GetDIBits has just filled in. The DC holds a
        // 32-bpp bitmap, so the result can be compared for exact colours.
        const UniqueBitmap decoded(
            CreateDIBitmap(dc.get(), &info.header, CBM_INIT, stream.data(), bmi, DIB_RGB_COLORS));
        EXPECT_EQ(ReadBack(decoded.get(), kW, kH), colors);

        // A buffer said to be too small is refused; top-down streams do not exist.
        info.header.biSizeImage = size - 1;
        EXPECT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, kH, stream.data(), bmi, DIB_RGB_COLORS), 0);
        // The shortened size is still in the header here, but with a null buffer this is a sizing
        // call, so it is the negative height that gets it refused.
        info.header.biHeight = -kH;
        EXPECT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, kH, nullptr, bmi, DIB_RGB_COLORS), 0);
    }
}

} // namespace

namespace
{

TEST(SetDIBits, WritesOnlyTheScanLinesGiven)
{
    // A bottom-up 2 x 2 DIB: scan line 1 is the top row.
    const std::vector<COLORREF> before(4, RGB(0x12, 0x34, 0x56));
    const UniqueBitmap bitmap(MakeBitmap(2, 2, before));
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // DIB pixels are 0x00RRGGBB, the reverse of a COLORREF, so these two are red and blue.
    const DWORD row[2] = {0x00FF0000, 0x000000FF};
    const UniqueDc dc = MemoryDc();
    // The pointer refers to the first line being set, not to the start of a whole image, so one
    // row of data is enough although the header says two.
    EXPECT_EQ(SetDIBits(dc.get(), bitmap.get(), 1, 1, row, &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(ReadBack(bitmap.get(), 2, 2),
              (std::vector<COLORREF>{RGB(0xFF, 0, 0), RGB(0, 0, 0xFF), before[2], before[3]}));
    EXPECT_EQ(SetDIBits(dc.get(), nullptr, 0, 1, row, &info, DIB_RGB_COLORS), 0);
}

} // namespace

namespace
{

// Colour i of a test table: A0 i i, so a pixel names its index.
COLORREF Entry(int i)
{
    // Even Entry(0) is not black, since red stays at 0xA0. A pixel that wrongly falls back to
    // index 0 can thus be told from one shown as black.
    return RGB(0xA0, static_cast<BYTE>(i), static_cast<BYTE>(i));
}

// One row of 8 pixels whose indexes partly lie beyond its colour table. The bits hold the bare
// data; PastTableDib adds the row padding where it is needed.
struct PastTableCase
{
    const char* name;
    WORD bitCount;
    DWORD compression;
    int entries; // biClrUsed
    std::vector<BYTE> bits;
    std::vector<COLORREF> row; // read back from a 32-bpp bitmap with the table Entry(i)
};

const COLORREF kBlack = RGB(0, 0, 0);

// In each case an index equal to or above the entry count must read as black. With one entry, the
// byte 0x69 is 0 1 1 0 1 0 0 1, so only its zeros show a colour. In the RLE8 stream the five
// literals are followed by a padding byte, because absolute runs end on a 16-bit boundary; the two
// literal bytes in the RLE4 stream need none.
const PastTableCase kPastTableCases[] = {
    {"8 bits",
     8,
     BI_RGB,
     4,
     {0, 3, 4, 5, 16, 128, 254, 255},
     {Entry(0), Entry(3), kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
    {"4 bits",
     4,
     BI_RGB,
     3,
     {0x02, 0x34, 0x78, 0xEF},
     {Entry(0), Entry(2), kBlack, kBlack, kBlack, kBlack, kBlack, kBlack}},
    {"1 bit",
     1,
     BI_RGB,
     1,
     {0x69},
     {Entry(0), kBlack, kBlack, Entry(0), kBlack, Entry(0), Entry(0), kBlack}},
    // Runs of 3, 3 and 4, then an absolute run of 0 5 FF 10 2.
    {"RLE8",
     8,
     BI_RLE8,
     4,
     {0x02, 0x03, 0x01, 0x04, 0x00, 0x05, 0x00, 0x05, 0xFF, 0x10, 0x02, 0x00, 0x00, 0x01},
     {Entry(3), Entry(3), kBlack, Entry(0), kBlack, kBlack, kBlack, Entry(2)}},
    // A run of 1 F 1 F, then an absolute run of 0 2 3 E.
    {"RLE4",
     4,
     BI_RLE4,
     3,
     {0x04, 0x1F, 0x00, 0x04, 0x02, 0x3E, 0x00, 0x01},
     {Entry(1), kBlack, Entry(1), kBlack, Entry(0), Entry(2), kBlack, kBlack}},
};

// The case's 8 x 1 DIB with a table of that many entries, colour(i) for those the case's
// table holds and black for the rest.
Dib PastTableDib(const PastTableCase& c, int entries, COLORREF (*color)(int))
{
    Dib dib(40, 8, 1, c.bitCount, c.compression);
    // The stated count matches the entries appended below, so with entries equal to c.entries the
    // table really is short, and with 1 << bitCount it is complete.
    dib.Header().biClrUsed = static_cast<DWORD>(entries);
    for (int i = 0; i < entries; ++i)
        dib.AppendColor(i < c.entries ? color(i) : kBlack);
    dib.EndInfo();
    std::vector<BYTE> bits = c.bits;
    // A one-byte row grows to 4 bytes and an eight-byte row stays as it is. Run-length data is
    // left alone, as it has its own end mark and its exact length goes into biSizeImage.
    if (c.compression == BI_RGB)
        bits.resize(4 * ((bits.size() + 3) / 4)); // rows end on a 4-byte boundary
    dib.AppendBits(bits);
    return dib;
}

TEST(CreateDIBitmap, IndexesPastAShortColourTableShowBlack)
{
    const TrueColorDc dc;
    for (const PastTableCase& c : kPastTableCases)
    {
        SCOPED_TRACE(c.name);
        Dib dib = PastTableDib(c, c.entries, Entry);
        const UniqueBitmap bitmap(dib.Create(dc.get()));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(ReadBack(bitmap.get(), 8, 1), c.row);
    }
}

// Light colours, so that a 1-bpp bitmap shows most of them white, unlike black.
COLORREF Light(int i)
{
    constexpr COLORREF kLight[] = {RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0), RGB(0, 0xFF, 0xFF),
                                   RGB(0xC0, 0xC0, 0xC0)};
    // The cases have at most four real entries, so each gets its own colour and none is black.
    return kLight[i % 4];
}

// Every way palette indexes are decoded (the row converters into bitmaps of 8 bpp and more,
// the general decoder into 1- and 4-bpp bitmaps, the run-length decoder), by CreateDIBitmap
// and by SetDIBits: an index past the table shows as the same DIB with its table filled up
// with black shows it.
TEST(CreateDIBitmap, IndexesPastAShortColourTableShowBlackOnEveryPath)
{
    enum class Way
    {
        Create,
        Set
    };
    // Decodes one DIB into an 8 x 1 bitmap of the given depth and returns its pixels, or an empty
    // vector if a step fails.
    const auto decode = [](Dib& dib, int depth, Way way)
    {
        const UniqueDc dc = MemoryDc();
        // A bitmap made by CreateDIBitmap takes the format of the DC it is given, so selecting a 1
        // x 1 bitmap of the wanted depth chooses the decoding path.
        const UniqueBitmap format(CreateBitmap(1, 1, 1, depth, nullptr));
        const HGDIOBJ old = SelectObject(dc.get(), format.get());
        UniqueBitmap bitmap(way == Way::Create ? dib.Create(dc.get())
                                               : CreateBitmap(8, 1, 1, depth, nullptr));
        // SetDIBits fills a separate bitmap that is not selected into any DC, as the call
        // requires. Anything but one line set drops the bitmap, so old contents are not mistaken
        // for a result.
        if (way == Way::Set && bitmap &&
            SetDIBits(dc.get(), bitmap.get(), 0, 1, dib.Bits(), dib.Info(), DIB_RGB_COLORS) != 1)
            bitmap.reset();
        SelectObject(dc.get(), old);
        return bitmap ? ReadBack(bitmap.get(), 8, 1) : std::vector<COLORREF>{};
    };
    for (const PastTableCase& c : kPastTableCases)
        for (const int depth : {1, 4, 8, 16, 24, 32})
            for (const Way way : {Way::Create, Way::Set})
            {
                SCOPED_TRACE(testing::Message()
                             << c.name << " into " << depth << " bpp by "
                             << (way == Way::Create ? "CreateDIBitmap" : "SetDIBits"));
                Dib shortTable = PastTableDib(c, c.entries, Light);
                // The same indexes with a full table of 2, 16 or 256 entries, so none lies past
                // its end and the black comes from real entries.
                Dib filledUp = PastTableDib(c, 1 << c.bitCount, Light);
                // Shallow bitmaps cannot hold each colour exactly, so the reference is decoded at
                // the same depth and in the same way instead of being written out by hand.
                const std::vector<COLORREF> expected = decode(filledUp, depth, way);
                // Two failed decodes would both be empty and compare equal, so the reference must
                // first prove to be a full row.
                ASSERT_EQ(expected.size(), 8u);
                EXPECT_EQ(decode(shortTable, depth, way), expected);
            }
}

TEST(CreateDIBitmap, NoPlanesRefusesUncompressedDibsOnly)
{
    const TrueColorDc dc;
    struct Case
    {
        WORD bitCount;
        DWORD compression;
        WORD planes;
        bool made;
    };
    // Zero planes is refused for BI_RGB and BI_BITFIELDS but accepted for run-length data, while a
    // count of 2 is accepted in both kinds. The final case is an ordinary header as a control.
    const Case cases[] = {
        {8, BI_RGB, 0, false}, {24, BI_RGB, 0, false}, {32, BI_BITFIELDS, 0, false},
        {8, BI_RLE8, 0, true}, {4, BI_RLE4, 0, true},  {24, BI_RGB, 2, true},
        {8, BI_RLE8, 2, true}, {8, BI_RGB, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, compression " << c.compression
                                        << ", " << c.planes << " planes");
        Dib dib(40, 2, 1, c.bitCount, c.compression);
        dib.Header().biPlanes = c.planes;
        if (c.compression == BI_BITFIELDS)
            for (const DWORD mask : {0xFF0000u, 0x00FF00u, 0x0000FFu})
                dib.Append32(mask);
        // The bit count is tested first, so deeper formats append no table and the shift is
        // evaluated only for depths up to 8.
        for (int i = 0; c.bitCount <= 8 && i < (1 << c.bitCount); ++i)
            dib.AppendColor(Entry(i));
        dib.EndInfo();
        // The stream is one run of two pixels and the end mark, enough for the 2 x 1 picture. The
        // plain case gets 8 bytes, the size of its row at 24 bpp with padding and at 32 bpp.
        if (c.compression == BI_RLE8 || c.compression == BI_RLE4)
            dib.AppendBits({0x02, 0x11, 0x00, 0x01});
        else
            dib.AppendBits(std::vector<BYTE>(8, 0x11));
        SetLastError(0);
        const UniqueBitmap bitmap(dib.Create(dc.get()));
        EXPECT_EQ(bitmap != nullptr, c.made);
        if (!c.made)
        {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        }
    }
}

// Rows longer than the longest run a count byte holds: one colour throughout, and no two
// neighbours alike.
TEST(GetDIBits, RunLengthRowsLongerThanARunDecodeBack)
{
    // A count byte goes up to 255, so a row of 300 equal pixels needs at least two runs, for
    // instance 255 and 45.
    constexpr int kW = 300;
    const COLORREF red = RGB(0xFF, 0, 0);
    const COLORREF blue = RGB(0, 0, 0xFF);
    std::vector<COLORREF> colors(kW, red);
    // Appends the second row behind the 300 red pixels, blue at even x and red at odd.
    for (int x = 0; x < kW; ++x)
        colors.push_back(x % 2 ? red : blue);
    const UniqueBitmap bitmap(MakeBitmap(kW, 2, colors));
    const TrueColorDc dc;
    for (WORD bitCount : {WORD{8}, WORD{4}})
    {
        SCOPED_TRACE(bitCount);
        RunLengthInfo info(kW, 2, bitCount);
        auto* bmi = info.Bmi();
        ASSERT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, 2, nullptr, bmi, DIB_RGB_COLORS), 1);
        // Sized from the measuring call with nothing to spare, so the encoder must produce no more
        // than it announced.
        std::vector<BYTE> stream(info.header.biSizeImage);
        ASSERT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, 2, stream.data(), bmi, DIB_RGB_COLORS), 2);
        const UniqueBitmap decoded(
            CreateDIBitmap(dc.get(), &info.header, CBM_INIT, stream.data(), bmi, DIB_RGB_COLORS));
        EXPECT_EQ(ReadBack(decoded.get(), kW, 2), colors);
    }
}

// 24-bit rows into 32-bit bitmaps, for widths below, at and past whole groups of four pixels
// (the converter takes four at a time) and rows padded by 0 to 3 bytes: every byte exact.
TEST(CreateDIBitmap, TwentyFourBitRowsOfEveryWidthComeBackExactly)
{
    const TrueColorDc dc;
    // Widths 1 to 3 never fill a group of four, 4 and 8 fill whole groups, and the others leave a
    // remainder. Row padding is 1, 2, 3 and 0 bytes for widths 1 to 4 and then repeats.
    for (int width = 1; width <= 9; ++width)
    {
        SCOPED_TRACE(width);
        constexpr int kRows = 2;
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        Dib dib(40, width, kRows, 24, BI_RGB);
        dib.EndInfo();
        std::vector<BYTE> bits(stride * kRows, 0xEE); // padding that must not show
        std::vector<DWORD> expected;                  // top-down, B,G,R,0
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Each pixel gets its own number, and fixed offsets keep its channels apart, so a
                // shifted or swapped byte shows. Pixel x = 2, y = 1 has b = 0x12 and becomes
                // 0x00925212. The largest b is 0x18, so no channel carries into the next.
                const BYTE b = static_cast<BYTE>(16 * y + x);
                const DWORD pixel = (0x80u + b) << 16 | (0x40u + b) << 8 | b;
                expected.push_back(pixel);
                // The DIB is bottom-up while expected runs from the top, so the row is mirrored
                // here and only here.
                BYTE* p = bits.data() + (kRows - 1 - y) * stride + 3 * static_cast<size_t>(x);
                p[0] = static_cast<BYTE>(pixel);
                p[1] = static_cast<BYTE>(pixel >> 8);
                p[2] = static_cast<BYTE>(pixel >> 16);
            }
        dib.AppendBits(bits);
        const UniqueBitmap bitmap(dib.Create(dc.get()));
        ASSERT_NE(bitmap, nullptr);
        BITMAPINFO info{};
        // The negative height asks for rows from the top, the order of expected, so the two
        // buffers compare directly.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -kRows, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        // The marker also covers the fourth byte of each pixel, which must come back as 0 although
        // the 24-bit source has no such byte.
        std::vector<DWORD> back(expected.size(), 0xCCCCCCCC);
        ASSERT_EQ(GetDIBits(dc.get(), bitmap.get(), 0, kRows, back.data(), &info, DIB_RGB_COLORS),
                  kRows);
        EXPECT_EQ(back, expected);
    }
}

// The fourth byte of a 32-bpp pixel is kept by 32-bpp bitmaps, as on Windows: from a DIB, in
// copies between such bitmaps, and back out to a 32-bpp DIB.
TEST(GetDIBits, ThirtyTwoBitBitmapsKeepTheUnusedByte)
{
    const TrueColorDc dc;
    BITMAPINFO info{};
    // This one header describes both the source pixels and the buffers read back, so nothing is
    // converted on the way in or out.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const DWORD pixels[2] = {0xA5123456, 0x01ABCDEF};
    const UniqueBitmap source(
        CreateDIBitmap(dc.get(), &info.bmiHeader, CBM_INIT, pixels, &info, DIB_RGB_COLORS));
    const UniqueBitmap copy(CreateBitmap(2, 1, 1, 32, nullptr));
    {
        // The inner block takes both bitmaps out of their DCs and releases the DCs before the
        // pixels are read, since GetDIBits requires that its bitmap is not selected into a DC.
        const UniqueDc srcDc = MemoryDc();
        const UniqueDc dstDc = MemoryDc();
        const HGDIOBJ oldSrc = SelectObject(srcDc.get(), source.get());
        const HGDIOBJ oldDst = SelectObject(dstDc.get(), copy.get());
        // Source and destination are the same size, so the call is a plain copy and each pixel
        // should arrive with all four bytes.
        EXPECT_TRUE(StretchBlt(dstDc.get(), 0, 0, 2, 1, srcDc.get(), 0, 0, 2, 1, SRCCOPY));
        SelectObject(srcDc.get(), oldSrc);
        SelectObject(dstDc.get(), oldDst);
    }
    // Reads raw DWORDs rather than using ReadBack, which reduces each pixel to RGB and would lose
    // the very byte under test.
    for (HBITMAP bitmap : {source.get(), copy.get()})
    {
        DWORD back[2] = {};
        ASSERT_EQ(GetDIBits(dc.get(), bitmap, 0, 1, back, &info, DIB_RGB_COLORS), 1);
        EXPECT_EQ(back[0], pixels[0]);
        EXPECT_EQ(back[1], pixels[1]);
    }
}

} // namespace
