// The device pixel formats the display and GDI share: 1 bpp monochrome, 4/8 bpp palette indexes,
// 16 bpp 5-6-5, 24 bpp B,G,R and 32 bpp B,G,R,x. Their rows are worked through
// display/pixel_rows.h, what they show through display/pixel_colors.h.
#pragma once

#include <cstddef>

namespace posix::display
{

// Bytes in one row of pixels: rows are padded to 4 bytes, in device bitmaps as in DIBs.
constexpr std::size_t RowStride(std::size_t width, std::size_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

} // namespace posix::display
