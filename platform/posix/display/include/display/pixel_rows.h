// Rows of pixels in the layouts the display, GDI's surfaces and DIBs share: 1 and 4 bits a
// pixel packed from the high bits of a byte, then 8, 16, 24 (B,G,R) and 32 (B,G,R,x) bits, little
// endian. One table of operations per layout, chosen once for a surface or a DIB, works a row at
// a time on raw values: a pixel's bits in a word.
#pragma once

#include <cstdint>

namespace posix::display
{

// Work that needs room for a row's raw values goes in pieces of this many pixels.
inline constexpr int kRowPiece = 1024;

struct RowOps
{
    int bitsPerPixel;
    // Raw values of pixels [x, x + count) of row.
    void (*load)(const std::uint8_t* row, int x, int count, std::uint32_t* raws);
    // Raw values of the pixels columns[0 .. count) of row.
    void (*loadColumns)(const std::uint8_t* row, const int* columns, int count,
                        std::uint32_t* raws);
    // For layouts of 8 bits or fewer (else null): table[value] for the raw value of each of
    // pixels [x, x + count) of row, the table holding an entry for every value of the layout.
    void (*loadIndexed)(const std::uint8_t* row, int x, int count, const std::uint32_t* table,
                        std::uint32_t* out);
    // raws into pixels [x, x + count) of row; the other pixels of the bytes touched stay.
    void (*store)(const std::uint32_t* raws, std::uint8_t* row, int x, int count);
    // count pixels from x of one raw value.
    void (*fill)(std::uint8_t* row, int x, int count, std::uint32_t raw);
};

// The operations of a layout: 1, 4, 8, 16, 24 or 32 bits; any other count is taken as 32.
const RowOps& RowOpsFor(int bitsPerPixel);

// Whether a row of that layout is itself an array of raw values, one word a pixel (32 bits):
// loads and stores may then work on the row in place.
constexpr bool RowIsWords(int bitsPerPixel)
{
    return bitsPerPixel == 32;
}

} // namespace posix::display
