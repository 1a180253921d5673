// The device pixel formats the display and GDI share: 1 bpp monochrome, 4/8 bpp palette indexes,
// 16 bpp 5-6-5, 24 bpp B,G,R and 32 bpp B,G,R,x. The raw value of a 32-bpp pixel keeps its unused
// byte x, as Windows keeps it; its colour ignores it. Inline, since blits read every pixel.
#pragma once

#include "windef.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace posix::display
{

// Bytes in one row of pixels: rows are padded to 4 bytes, in device bitmaps as in DIBs.
constexpr std::size_t RowStride(std::size_t width, std::size_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The raw value of pixel x of a row.
inline std::uint32_t ReadPixel(const std::uint8_t* row, int x, int bitsPerPixel)
{
    const auto px = static_cast<std::size_t>(x);
    switch (bitsPerPixel)
    {
    case 1:
        return (row[px / 8] >> (7 - px % 8)) & 1u;
    case 4:
        return (row[px / 2] >> (px % 2 ? 0 : 4)) & 0xFu;
    case 8:
        return row[px];
    case 16:
        return row[px * 2] | (row[px * 2 + 1] << 8);
    case 24:
        return row[px * 3] | (row[px * 3 + 1] << 8) | (row[px * 3 + 2] << 16);
    default:
        return row[px * 4] | (row[px * 4 + 1] << 8) | (row[px * 4 + 2] << 16) |
               (std::uint32_t{row[px * 4 + 3]} << 24);
    }
}

// Replicates the top bits so that full scale stays full scale (0x1F -> 0xFF).
inline BYTE ExpandBits(std::uint32_t value, int bits)
{
    const std::uint32_t up = value << (8 - bits);
    return static_cast<BYTE>(up | (up >> bits));
}

// The colour a raw value shows. Indexes go through the palette; an index past its end is black,
// and 1 bpp without a palette is black and white.
inline COLORREF DecodePixel(std::uint32_t raw, int bitsPerPixel, std::span<const COLORREF> palette)
{
    switch (bitsPerPixel)
    {
    case 1:
        if (palette.empty())
            return raw ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
        [[fallthrough]];
    case 4:
    case 8:
        return raw < palette.size() ? palette[raw] : RGB(0, 0, 0);
    case 16:
        return RGB(ExpandBits((raw >> 11) & 0x1F, 5), ExpandBits((raw >> 5) & 0x3F, 6),
                   ExpandBits(raw & 0x1F, 5));
    default:
        return RGB(static_cast<BYTE>(raw >> 16), static_cast<BYTE>(raw >> 8),
                   static_cast<BYTE>(raw));
    }
}

} // namespace posix::display
