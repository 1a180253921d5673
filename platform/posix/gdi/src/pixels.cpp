// Single pixels of device surfaces, through their formats' row operations and colour codecs.
#include "pixels.h"
#include "system_palette.h"

#include <utility>

namespace posix::gdi
{

// Gives a view onto a surface's pixels and moves single pixels between packed bits, raw value and
// COLORREF, the last by way of a codec word. A view holds pointers, not pixels, so it must not
// outlive the surface's storage.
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
    // Other depths leave the palette span empty, as their raw values are not indexes.
    if (surface.bitsPerPixel == 4 || surface.bitsPerPixel == 8)
        view.palette = PaletteFor(surface.bitsPerPixel);
    return view;
}

PixelView ViewOf(Surface& surface)
{
    // Must precede taking the span: copying shared pixels moves them to new storage.
    surface.bits.Writable();
    // as_const selects the read-only overload; without it this would call itself endlessly.
    return ViewOf(std::as_const(surface));
}

std::uint32_t ReadRaw(const PixelView& view, int x, int y)
{
    std::uint32_t raw = 0;
    // Row only multiplies y by the stride (y 3, stride 8: byte 24), so callers keep x and y within
    // the view.
    view.Ops().load(view.Row(y), x, 1, &raw);
    return raw;
}

void WriteRaw(const PixelView& view, int x, int y, std::uint32_t raw)
{
    view.Ops().store(&raw, view.Row(y), x, 1);
}

COLORREF DecodeColor(const PixelView& view, std::uint32_t raw)
{
    std::uint32_t word = 0;
    view.Codec().ToColors(&raw, 1, &word);
    return display::ColorOfWord(word);
}

std::uint32_t EncodeColor(const PixelView& view, COLORREF color)
{
    const std::uint32_t word = display::WordOf(color);
    std::uint32_t raw = 0;
    view.Codec().FromColors(&word, 1, &raw);
    return raw;
}

} // namespace posix::gdi
