// Pixels of device surfaces, in the formats of display/pixel_format.h.
#include "pixels.h"
#include "system_palette.h"

#include "display/pixel_format.h"

#include <utility>

namespace posix::gdi
{

PixelView ViewOf(const Surface& surface)
{
    // The span is writable in type only; see the header.
    const std::span<const std::uint8_t> bits = surface.bits.Readable();
    PixelView view{{const_cast<std::uint8_t*>(bits.data()), bits.size()},
                   surface.width,
                   surface.height,
                   surface.bitsPerPixel,
                   surface.stride,
                   {}};
    if (surface.bitsPerPixel == 4 || surface.bitsPerPixel == 8)
        view.palette = PaletteFor(surface.bitsPerPixel);
    return view;
}

PixelView ViewOf(Surface& surface)
{
    surface.bits.Writable();
    return ViewOf(std::as_const(surface));
}

std::uint32_t ReadRaw(const PixelView& view, int x, int y)
{
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(view.stride);
    return display::ReadPixel(view.bits.data() + row, x, view.bitsPerPixel);
}

void WriteRaw(const PixelView& view, int x, int y, std::uint32_t raw)
{
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(view.stride);
    const auto px = static_cast<size_t>(x);
    switch (view.bitsPerPixel)
    {
    case 1:
    {
        std::uint8_t& byte = view.bits[row + px / 8];
        const auto mask = static_cast<std::uint8_t>(0x80u >> (px % 8));
        byte = static_cast<std::uint8_t>(raw & 1u ? byte | mask : byte & ~mask);
        return;
    }
    case 4:
    {
        std::uint8_t& byte = view.bits[row + px / 2];
        byte = px % 2 ? static_cast<std::uint8_t>((byte & 0xF0) | (raw & 0xF))
                      : static_cast<std::uint8_t>((byte & 0x0F) | ((raw & 0xF) << 4));
        return;
    }
    case 8:
        view.bits[row + px] = static_cast<std::uint8_t>(raw);
        return;
    case 16:
        view.bits[row + px * 2] = static_cast<std::uint8_t>(raw);
        view.bits[row + px * 2 + 1] = static_cast<std::uint8_t>(raw >> 8);
        return;
    case 24:
        for (size_t i = 0; i < 3; ++i)
            view.bits[row + px * 3 + i] = static_cast<std::uint8_t>(raw >> (8 * i));
        return;
    default:
        for (size_t i = 0; i < 4; ++i)
            view.bits[row + px * 4 + i] = static_cast<std::uint8_t>(raw >> (8 * i));
        return;
    }
}

COLORREF DecodeColor(const PixelView& view, std::uint32_t raw)
{
    return display::DecodePixel(raw, view.bitsPerPixel, view.palette);
}

std::uint32_t EncodeColor(const PixelView& view, COLORREF color)
{
    const std::uint32_t r = GetRValue(color);
    const std::uint32_t g = GetGValue(color);
    const std::uint32_t b = GetBValue(color);
    switch (view.bitsPerPixel)
    {
    case 1:
    {
        constexpr COLORREF kMono[] = {RGB(0, 0, 0), RGB(0xFF, 0xFF, 0xFF)};
        return static_cast<std::uint32_t>(NearestIndex(kMono, color & 0xFFFFFF));
    }
    case 4:
    case 8:
    {
        const int index = NearestIndex(view.palette, color & 0xFFFFFF);
        return index < 0 ? 0 : static_cast<std::uint32_t>(index);
    }
    case 16:
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    default:
        return (r << 16) | (g << 8) | b;
    }
}

int NearestIndex(std::span<const COLORREF> palette, COLORREF color)
{
    int best = -1;
    long bestDistance = 0;
    for (size_t i = 0; i < palette.size(); ++i)
    {
        const long dr = long{GetRValue(palette[i])} - GetRValue(color);
        const long dg = long{GetGValue(palette[i])} - GetGValue(color);
        const long db = long{GetBValue(palette[i])} - GetBValue(color);
        const long distance = dr * dr + dg * dg + db * db;
        if (distance == 0)
            return static_cast<int>(i);
        if (best < 0 || distance < bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace posix::gdi
