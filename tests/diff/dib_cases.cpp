// The "dib" set: small DIBs of every depth, header size, orientation and compression made into
// device bitmaps with CreateDIBitmap(CBM_INIT) on the screen DC, and read back at 32 bpp,
// top-down. Colour-table entry i is A0 i i (red A0, green and blue i), so a pixel names its
// index, and 000000 means never written.
#include "probe.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<BYTE>;

// biSizeImage: the data's length unless a case says otherwise.
constexpr DWORD kDataLength = 0xFFFFFFFF;

// Describes one bitmap to build, and the code below turns lists of such descriptions into printed
// results. Two builders make the lists, one for plain pixels and one for run-length data. RunCase
// packs each description into one memory block, creates a device bitmap from it, reads the pixels
// back and prints one line under the case's name. Nothing here judges a result: a refused bitmap
// is printed with its error code and the run goes on.
struct DibCase
{
    std::string name;
    // Pack copies this many bytes out of a BITMAPV5HEADER, so it must not exceed that structure's
    // 124 bytes. The cases use 40, 108 and 124.
    DWORD headerSize;
    LONG width;
    // Negative for a top-down picture. RunCase takes the absolute value as the number of rows to
    // read back.
    LONG height;
    WORD bitCount;
    DWORD compression;
    Bytes bits;
    // The default is a marker rather than 0, so that a case can put a real 0 in the header, as
    // rle8_size0 does.
    DWORD sizeImage = kDataLength;
    DWORD masks[3] = {0, 0, 0}; // BI_BITFIELDS only
    DWORD clrUsed = 0;          // colour-table entries; 0: all 2^bitCount
    WORD planes = 1;
};

// Writes the low byte first, whatever the host's byte order, which is the layout the masks and
// colour-table entries need.
void Append32(Bytes& bytes, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// The packed DIB: header, masks or colour table, then the bits.
Bytes Pack(const DibCase& c, size_t& bitsOffset)
{
    // The 40-byte and 108-byte headers have the same layout as the start of this one, so filling
    // the largest and copying its first headerSize bytes serves every size.
    BITMAPV5HEADER header{};
    header.bV5Size = c.headerSize;
    header.bV5Width = c.width;
    header.bV5Height = c.height;
    header.bV5Planes = c.planes;
    header.bV5BitCount = c.bitCount;
    header.bV5Compression = c.compression;
    header.bV5ClrUsed = c.clrUsed;
    header.bV5SizeImage =
        c.sizeImage == kDataLength ? static_cast<DWORD>(c.bits.size()) : c.sizeImage;
    const bool bitfields = c.compression == BI_BITFIELDS;
    // The larger headers have mask fields of their own, at offset 40. With a 40-byte header the
    // masks are appended after it instead, which puts them at the same offset.
    if (bitfields && c.headerSize > sizeof(BITMAPINFOHEADER))
    {
        header.bV5RedMask = c.masks[0];
        header.bV5GreenMask = c.masks[1];
        header.bV5BlueMask = c.masks[2];
    }
    Bytes bytes(c.headerSize);
    std::memcpy(bytes.data(), &header, c.headerSize);
    if (bitfields && c.headerSize == sizeof(BITMAPINFOHEADER))
        for (DWORD mask : c.masks)
            Append32(bytes, mask);
    // Entry 5 is 0xA00505, stored as 05 05 A0 00: blue, green, red and the reserved byte. A
    // clrUsed of 0 writes the full table, 16 entries at 4 bits.
    if (c.bitCount <= 8)
        for (DWORD i = 0; i < (c.clrUsed ? c.clrUsed : 1u << c.bitCount); ++i)
            Append32(bytes, 0xA00000 | (i << 8) | i);
    // Taken before the pixels are appended, so it is where they start. A 40-byte header with three
    // colours gives 40 + 12 = 52.
    bitsOffset = bytes.size();
    bytes.insert(bytes.end(), c.bits.begin(), c.bits.end());
    return bytes;
}

// Uncompressed bits for a picture whose pixel (x, y), y = 0 the top row, has the packed value
// value(x, y); rows are stored bottom-up unless topDown.
Bytes Uncompressed(LONG width, LONG height, WORD bitCount, bool topDown,
                   const std::function<DWORD(int, int)>& value)
{
    // Rows are padded to a multiple of four bytes. Three pixels at 24 bits are 72 bits, and (72 +
    // 31) / 32 * 4 gives 12 bytes.
    const size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    // The zero fill matters: pixels under a byte wide are ORed into place, and the padding is left
    // as it is.
    Bytes bits(stride * height, 0);
    for (int row = 0; row < height; ++row)
    {
        // Stored row 0 of a bottom-up picture is its lowest row, so with height 2 it takes the
        // values of y = 1.
        const int y = topDown ? row : height - 1 - row;
        BYTE* line = bits.data() + stride * row;
        for (int x = 0; x < width; ++x)
        {
            const DWORD v = value(x, y);
            switch (bitCount)
            {
            case 1:
            case 4:
            case 8:
            {
                const int bit = x * bitCount;
                // The leftmost pixel goes in the highest bits of its byte. At 4 bits, x = 0 gives
                // a shift of 4 and x = 1 a shift of 0; at 1 bit, x = 2 gives 5.
                const int shift = 8 - bitCount - bit % 8;
                line[bit / 8] |= static_cast<BYTE>((v & ((1u << bitCount) - 1)) << shift);
                break;
            }
            // Whole-byte pixels are stored low byte first, so a 24-bit value 0xRRGGBB is laid out
            // as blue, green, red.
            default:
                for (int i = 0; i < bitCount / 8; ++i)
                    line[x * (bitCount / 8) + i] = static_cast<BYTE>(v >> (8 * i));
            }
        }
    }
    return bits;
}

// Gives neighbouring pixels different values, so that a shifted or swapped pixel shows in the
// output. The results fit the pixel size for the shapes used here, at most 8 wide and 2 high.
DWORD Pattern(WORD bitCount, DWORD compression, int x, int y)
{
    switch (bitCount)
    {
    case 1:
        return static_cast<DWORD>((x * 3 + y) & 1);
    case 4:
        return static_cast<DWORD>((x + 4 * y + 1) & 15);
    case 8:
        return static_cast<DWORD>((x * 37 + y * 101 + 5) & 255);
    case 16:
        // The 5-5-5 and 4-4-4 masks get these values too and cut them up differently. Pixel (0, 0)
        // is 0x0843, which the 4-4-4 masks read as 8, 4, 3; pixel (1, 0) has bits that those masks
        // leave out.
        if (compression == BI_BITFIELDS) // 5-6-5
            return static_cast<DWORD>((((x * 9 + 1) & 31) << 11) | (((y * 23 + 2) & 63) << 5) |
                                      (((x + y) * 5 + 3) & 31));
        return static_cast<DWORD>((((x * 9 + 1) & 31) << 10) | (((y * 11 + 2) & 31) << 5) |
                                  (((x + y) * 5 + 3) & 31));
    // Each channel stays within its byte: at x = 7, y = 1 red is 177, green 217 and blue 122. No
    // carry reaches the next channel, and the top byte stays 0.
    default:
        return static_cast<DWORD>(((0x40 + x * 16 + y) << 16) | ((x * 30 + y * 7) << 8) |
                                  (200 - x * 11 - y));
    }
}

// Builds the regular grid first and the special cases after it. The planes cases are copies of
// grid entries found by their exact names, so a change to the naming scheme must be made there as
// well.
std::vector<DibCase> UncompressedCases()
{
    struct Shape
    {
        WORD bitCount;
        DWORD compression;
        const char* label;
        DWORD masks[3];
    };
    const Shape shapes[] = {
        {1, BI_RGB, "rgb1", {}},
        {4, BI_RGB, "rgb4", {}},
        {8, BI_RGB, "rgb8", {}},
        {16, BI_RGB, "rgb16", {}},
        {24, BI_RGB, "rgb24", {}},
        {32, BI_RGB, "rgb32", {}},
        {16, BI_BITFIELDS, "bf16_565", {0xF800, 0x07E0, 0x001F}},
        {16, BI_BITFIELDS, "bf16_555", {0x7C00, 0x03E0, 0x001F}},
        {32, BI_BITFIELDS, "bf32_888", {0xFF0000, 0x00FF00, 0x0000FF}},
        {32, BI_BITFIELDS, "bf32_bgr", {0x0000FF, 0x00FF00, 0xFF0000}},
        {16, BI_BITFIELDS, "bf16_444", {0x0F00, 0x00F0, 0x000F}},
        {32, BI_BITFIELDS, "bf32_101010", {0x3FF00000, 0x000FFC00, 0x000003FF}},
    };
    std::vector<DibCase> cases;
    // Each shape yields ten cases: three widths in two orientations with the 40-byte header, and
    // width 4 in two orientations with each larger header. Width 3 leaves row padding at 4, 8, 16
    // and 24 bits, and a half-used byte at 4 bits.
    for (const Shape& s : shapes)
        for (LONG width : {3, 4, 8})
            for (bool topDown : {false, true})
                for (DWORD headerSize : {40u, 108u, 124u})
                {
                    // Header sizes matter for palette and mask placement; one width shows that.
                    if (headerSize != 40 && width != 4)
                        continue;
                    DibCase c;
                    c.name = std::string(s.label) + "_w" + std::to_string(width) +
                             (topDown ? "_td" : "_bu") + "_h" + std::to_string(headerSize);
                    c.headerSize = headerSize;
                    c.width = width;
                    c.height = topDown ? -2 : 2;
                    c.bitCount = s.bitCount;
                    c.compression = s.compression;
                    std::memcpy(c.masks, s.masks, sizeof c.masks);
                    // Gets the same topDown as the height's sign, so both orientations describe
                    // the same picture and should read back alike.
                    c.bits = Uncompressed(width, 2, s.bitCount, topDown,
                                          [&](int x, int y)
                                          { return Pattern(s.bitCount, s.compression, x, y); });
                    cases.push_back(std::move(c));
                }
    // Short colour tables: the bits follow the biClrUsed entries.
    for (WORD bitCount : {4, 8})
    {
        DibCase c;
        c.name = "rgb" + std::to_string(bitCount) + "_w4_bu_h40_short_table";
        c.headerSize = 40;
        c.width = 4;
        c.height = 2;
        c.bitCount = bitCount;
        c.compression = BI_RGB;
        // Must be set before the pixels are made, because the lambda below takes its remainder by
        // it. At 4 bits, x = 0, y = 1 gives 4 % 3 = 1, so the indexes stay inside the table.
        c.clrUsed = bitCount == 4 ? 3 : 16;
        c.bits =
            Uncompressed(4, 2, bitCount, false,
                         [&](int x, int y) { return static_cast<DWORD>((x + 4 * y) % c.clrUsed); });
        cases.push_back(std::move(c));
    }
    // Indexes past a short colour table.
    for (WORD bitCount : {4, 8})
    {
        DibCase c;
        c.name = "rgb" + std::to_string(bitCount) + "_w8_bu_h40_past_table";
        c.headerSize = 40;
        c.width = 8;
        c.height = 2;
        c.bitCount = bitCount;
        c.compression = BI_RGB;
        c.clrUsed = bitCount == 4 ? 3 : 4;
        c.bits = Uncompressed(8, 2, bitCount, false,
                              [&](int x, int y) {
                                  // At 4 bits this runs through 0 to 15, of which 3 and up lie
                                  // past the table. At 8 bits the rows are 0, 33 to 231 and 1, 34
                                  // to 232, so just the first pixel of each row has an entry.
                                  return static_cast<DWORD>(bitCount == 4 ? x + 8 * y : x * 33 + y);
                              });
        cases.push_back(std::move(c));
    }
    // biPlanes other than 1.
    for (const DibCase& base : std::vector<DibCase>(cases))
    {
        if (base.name != "rgb8_w4_bu_h40" && base.name != "rgb24_w4_bu_h40" &&
            base.name != "bf32_888_w4_bu_h40" && base.name != "rgb1_w4_bu_h40")
            continue;
        for (const WORD planes : {0, 2})
        {
            DibCase c = base;
            c.name += "_planes" + std::to_string(planes);
            c.planes = planes;
            cases.push_back(std::move(c));
        }
    }
    // The unused byte of 32-bpp BI_RGB pixels set.
    DibCase alpha;
    alpha.name = "rgb32_w3_bu_h40_reserved_ff";
    alpha.headerSize = 40;
    alpha.width = 3;
    alpha.height = 2;
    alpha.bitCount = 32;
    alpha.compression = BI_RGB;
    // The pixels equal those of rgb32_w3_bu_h40 except for the top byte, so a difference between
    // the two output lines comes from that byte alone.
    alpha.bits = Uncompressed(3, 2, 32, false,
                              [](int x, int y) { return 0xFF000000 | Pattern(32, BI_RGB, x, y); });
    cases.push_back(std::move(alpha));
    return cases;
}

// Fixes the width at 8 pixels and leaves clrUsed at 0, so the colour table is full unless the
// caller changes it afterwards. A bitCount other than 8 selects BI_RLE4.
DibCase Rle(std::string name, WORD bitCount, LONG height, Bytes bits, DWORD headerSize = 40)
{
    DibCase c;
    c.name = std::move(name);
    c.headerSize = headerSize;
    c.width = 8;
    c.height = height;
    c.bitCount = bitCount;
    c.compression = bitCount == 8 ? BI_RLE8 : BI_RLE4;
    c.bits = std::move(bits);
    return c;
}

std::vector<DibCase> RleCases()
{
    // In rle8_runs, 03 01 and 05 02 fill the bottom line with three pixels of index 1 and five of
    // 2, 00 00 ends the line, 08 03 fills the line above and 00 01 ends the picture. The variants
    // below pick entries 0, 1 and 14 by position, so new cases belong after those, or the numbers
    // must change.
    std::vector<DibCase> cases = {
        Rle("rle8_runs", 8, 2, {0x03, 0x01, 0x05, 0x02, 0x00, 0x00, 0x08, 0x03, 0x00, 0x01}),
        Rle("rle8_absolute_pad", 8, 2,
            {0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x05, 0x04, 0x05, 0x06, 0x07,
             0x08, 0x00, 0x00, 0x00, 0x00, 0x04, 0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x01}),
        Rle("rle8_eol", 8, 3,
            {0x08, 0x01, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x08, 0x03, 0x00, 0x00, 0x00, 0x01}),
        Rle("rle8_eob_early", 8, 3, {0x08, 0x01, 0x00, 0x01}),
        Rle("rle8_delta", 8, 3,
            {0x02, 0x01, 0x00, 0x02, 0x03, 0x01, 0x02, 0x02, 0x00, 0x00, 0x00, 0x01}),
        Rle("rle8_delta_dx", 8, 2,
            {0x02, 0x01, 0x00, 0x02, 0x04, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x01}),
        Rle("rle8_delta_past_right", 8, 2,
            {0x02, 0x01, 0x00, 0x02, 0x0A, 0x00, 0x02, 0x02, 0x00, 0x00, 0x04, 0x03, 0x00, 0x01}),
        Rle("rle8_delta_above_top", 8, 2,
            {0x02, 0x01, 0x00, 0x02, 0x00, 0x05, 0x02, 0x02, 0x00, 0x01}),
        Rle("rle8_run_clipped", 8, 2, {0x0C, 0x01, 0x00, 0x00, 0x08, 0x02, 0x00, 0x01}),
        Rle("rle8_run_past_end", 8, 2, {0x0C, 0x01, 0x03, 0x02, 0x00, 0x01}),
        Rle("rle8_absolute_clipped", 8, 2,
            {0x00, 0x0A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x00, 0x01}),
        Rle("rle8_no_wrap", 8, 2, {0x08, 0x01, 0x08, 0x02, 0x00, 0x01}),
        Rle("rle8_eol_last_line", 8, 2,
            {0x08, 0x01, 0x00, 0x00, 0x08, 0x02, 0x00, 0x00, 0x08, 0x03, 0x00, 0x01}),
        Rle("rle8_h108", 8, 2, {0x03, 0x01, 0x05, 0x02, 0x00, 0x00, 0x08, 0x03, 0x00, 0x01}, 108),
        Rle("rle4_runs", 4, 2, {0x05, 0x12, 0x03, 0x34, 0x00, 0x00, 0x08, 0x55, 0x00, 0x01}),
        Rle("rle4_absolute_odd", 4, 2,
            {0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x00, 0x03, 0x67, 0x80, 0x00, 0x01}),
        Rle("rle4_absolute_even_pad", 4, 2, {0x00, 0x06, 0x12, 0x34, 0x56, 0x00, 0x00, 0x01}),
        Rle("rle4_eol", 4, 3,
            {0x08, 0x11, 0x00, 0x00, 0x02, 0x22, 0x00, 0x00, 0x08, 0x33, 0x00, 0x00, 0x00, 0x01}),
        Rle("rle4_eob_early", 4, 3, {0x08, 0x11, 0x00, 0x01}),
        Rle("rle4_delta", 4, 3,
            {0x02, 0x11, 0x00, 0x02, 0x02, 0x01, 0x02, 0x22, 0x00, 0x00, 0x00, 0x01}),
        Rle("rle4_run_clipped", 4, 2, {0x0B, 0x12, 0x00, 0x00, 0x08, 0x33, 0x00, 0x01}),
        Rle("rle4_h124", 4, 2, {0x05, 0x12, 0x03, 0x34, 0x00, 0x00, 0x08, 0x55, 0x00, 0x01}, 124),
        // Data that ends without a closing escape.
        Rle("rle8_ends_early", 8, 2, {0x04, 0x01}),
        Rle("rle8_second_line_unclosed", 8, 2, {0x08, 0x01, 0x00, 0x00, 0x04, 0x02}),
        Rle("rle8_absolute_missing_pad", 8, 2,
            {0x00, 0x03, 0x01, 0x02, 0x03, 0x05, 0x04, 0x00, 0x00, 0x08, 0x06, 0x00}),
        Rle("rle4_ends_early", 4, 2, {0x03, 0x45}),
    };
    // The data uses indexes 1 to 3, which 16 entries cover. What changes is the start of the data,
    // 64 bytes after the header instead of 1024.
    DibCase shortTable = cases[0];
    shortTable.name = "rle8_clrused16";
    shortTable.clrUsed = 16;
    cases.push_back(shortTable);
    // With four entries, indexes 0 to 3 have a colour. Both a run (04, FF, 05) and an absolute
    // stretch (40, FE) go past them.
    DibCase past8 = Rle("rle8_past_table", 8, 2,
                        {0x02, 0x01, 0x02, 0x04, 0x01, 0xFF, 0x00, 0x03, 0x02, 0x40, 0xFE, 0x00,
                         0x00, 0x00, 0x08, 0x05, 0x00, 0x01});
    past8.clrUsed = 4;
    cases.push_back(past8);
    // The second run alternates 3 and F, and the absolute stretch is 0, F, A, 2. With three
    // entries, 3, F and A have no colour.
    DibCase past4 = Rle("rle4_past_table", 4, 2,
                        {0x04, 0x12, 0x04, 0x3F, 0x00, 0x00, 0x00, 0x04, 0x0F, 0xA2, 0x00, 0x01});
    past4.clrUsed = 3;
    cases.push_back(past4);
    // The data is 24 bytes long, so a declared 22 leaves out the closing 00 01, though the bytes
    // are still in the buffer.
    DibCase cut = cases[1];
    cut.name = "rle8_absolute_pad_size22";
    cut.sizeImage = 22;
    cases.push_back(cut);
    // Four bytes cover the two runs of the first line and stop before its end-of-line escape.
    DibCase small = cases[0];
    small.name = "rle8_size4";
    small.sizeImage = 4;
    cases.push_back(small);
    // Entry 14 is rle4_runs. Three bytes end in the middle of its second pair, after the count and
    // before the colours.
    DibCase small4 = cases[14];
    small4.name = "rle4_size3";
    small4.sizeImage = 3;
    cases.push_back(small4);
    DibCase zero = cases[0];
    zero.name = "rle8_size0";
    zero.sizeImage = 0;
    cases.push_back(zero);
    // Changes the sign of the height and leaves the data as it was, so this asks what
    // CreateDIBitmap does with run-length data marked top-down.
    DibCase topDown8 = cases[0];
    topDown8.name = "rle8_top_down";
    topDown8.height = -2;
    cases.push_back(topDown8);
    for (const WORD planes : {0, 2})
        for (const std::size_t base : {std::size_t{0}, std::size_t{14}})
        {
            // A copy, not a reference: the push_back below may move the vector's elements.
            DibCase c = cases[base];
            c.name += "_planes" + std::to_string(planes);
            c.planes = planes;
            cases.push_back(std::move(c));
        }
    DibCase topDown4 = cases[14];
    topDown4.name = "rle4_top_down";
    topDown4.height = -2;
    cases.push_back(topDown4);
    return cases;
}

void RunCase(HDC screen, const DibCase& c)
{
    size_t bitsOffset = 0;
    const Bytes packed = Pack(c, bitsOffset);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(packed.data());
    // A value put there beforehand shows whether a failing call set an error of its own: if it did
    // not, the line prints deadbeef.
    SetLastError(0xDEADBEEF);
    // The header and the info pointer both lead into packed, with the colour table or masks
    // straight after the header, so packed has to stay alive through the call.
    probe::UniqueBitmap bitmap(CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT,
                                              packed.data() + bitsOffset, info, DIB_RGB_COLORS));
    if (!bitmap)
    {
        probe::PrintLine(c.name, probe::Format("null err=%lx", GetLastError()));
        return;
    }
    const LONG height = c.height < 0 ? -c.height : c.height;
    const probe::ReadBack back = probe::ReadPixels(screen, bitmap.get(), c.width, height);
    std::string fields = probe::Format("lines=%d", back.lines);
    // A bar marks the start of each row: at width 8, pixels 0 and 8 get one. The remainder needs a
    // width above 0, which every case here has.
    for (size_t i = 0; i < back.pixels.size(); ++i)
        fields += (i % c.width == 0 ? " | " : " ") +
                  probe::Format("%08lx", static_cast<unsigned long>(back.pixels[i]));
    probe::PrintLine(c.name, fields);
}

} // namespace

namespace probe::cases
{

// Returns 2 when there is no screen DC and 0 otherwise, even if some bitmaps could not be made,
// because those failures are part of the printed output.
int Dib()
{
    const ScreenDc screen;
    if (!screen.get())
    {
        std::fprintf(stderr, "diffprobe: no screen DC\n");
        return 2;
    }
    // The device bitmaps' depth, which every read-back below depends on.
    {
        const UniqueBitmap sample(CreateCompatibleBitmap(screen.get(), 1, 1));
        // Zeroed so that a failed GetObjectW prints bpp=0 rather than a leftover value.
        BITMAP bm{};
        GetObjectW(sample.get(), sizeof bm, &bm);
        PrintLine("device_bitmap", Format("bpp=%d", bm.bmBitsPixel));
    }
    for (const DibCase& c : UncompressedCases())
        RunCase(screen.get(), c);
    for (const DibCase& c : RleCases())
        RunCase(screen.get(), c);
    return 0;
}

} // namespace probe::cases
