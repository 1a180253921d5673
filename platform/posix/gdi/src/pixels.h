// Reading and writing single pixels of a surface in any device format, as RGB.
#pragma once

#include "objects.h"

#include <cstdint>
#include <span>

namespace posix::gdi
{

// A surface's pixels wherever they live (a bitmap, or the display's screen image).
struct PixelView
{
    std::span<std::uint8_t> bits;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 1;
    int stride = 0;
    // Palette formats (4 and 8 bpp): the colours of the indexes.
    std::span<const COLORREF> palette;

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A view for drawing: pixels shared with another surface are copied first (std::bad_alloc
// when that copy cannot be had).
PixelView ViewOf(Surface& surface);
// A view for reading only, which never copies: nothing may be written through it.
PixelView ViewOf(const Surface& surface);

std::uint32_t ReadRaw(const PixelView& view, int x, int y);
void WriteRaw(const PixelView& view, int x, int y, std::uint32_t raw);

// The colour a raw value shows, and the raw value that shows the nearest colour.
COLORREF DecodeColor(const PixelView& view, std::uint32_t raw);
std::uint32_t EncodeColor(const PixelView& view, COLORREF color);

inline COLORREF ReadColor(const PixelView& view, int x, int y)
{
    return DecodeColor(view, ReadRaw(view, x, y));
}
inline void WriteColor(const PixelView& view, int x, int y, COLORREF color)
{
    WriteRaw(view, x, y, EncodeColor(view, color));
}

// Nearest colour by squared RGB distance; an exact match wins at once, the first index wins
// ties. -1 for an empty palette.
int NearestIndex(std::span<const COLORREF> palette, COLORREF color);

} // namespace posix::gdi
