// A surface's pixels as GDI sees them: where they live, their row operations and what their
// raw values show.
#pragma once

#include "objects.h"

#include "display/nearest_colors.h"
#include "display/pixel_colors.h"
#include "display/pixel_rows.h"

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
    const display::RowOps& Ops() const { return display::RowOpsFor(bitsPerPixel); }
    display::ColorCodec Codec() const
    {
        return display::ColorCodec::ForDevice(bitsPerPixel, palette);
    }
    std::uint8_t* Row(int y) const
    {
        return bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    }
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

using display::NearestIndex;

} // namespace posix::gdi
