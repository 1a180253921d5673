// Pixel formats of device surfaces: 1 bpp monochrome, 4/8 bpp palette indexes, 16 bpp 5-6-5,
// 24 bpp B,G,R and 32 bpp B,G,R,x. The raw value of a 32-bpp pixel keeps its unused byte x, as
// Windows keeps it; its colour ignores it.
#include "pixels.h"
#include "system_palette.h"

namespace posix::gdi
{
namespace
{

// The value must fit in bits. One repetition fills the byte only for widths of 4 and up; the
// callers here pass 5 and 6.
BYTE Expand(std::uint32_t value, int bits)
{
    // Replicates the top bits so that full scale stays full scale (0x1F -> 0xFF).
    const std::uint32_t up = value << (8 - bits);
    // For 5 bits, 0x10 gives up = 0x80, and 0x80 >> 5 adds 0x04, so the result is 0x84.
    return static_cast<BYTE>(up | (up >> bits));
}

} // namespace

// The view refers to the surface's own bits, so writes through it change the surface, and it must
// not be used once those bits are gone.
PixelView ViewOf(Surface& surface)
{
    PixelView view{surface.bits,         surface.width,  surface.height,
                   surface.bitsPerPixel, surface.stride, {}};
    // Other depths leave the palette empty: DecodeColor and EncodeColor use fixed black and white
    // at 1 bit and compute the colour from 16 up.
    if (surface.bitsPerPixel == 4 || surface.bitsPerPixel == 8)
        view.palette = PaletteFor(surface.bitsPerPixel);
    return view;
}

// Returns the stored value, not a colour; DecodeColor turns it into one. Coordinates are not
// checked here or in WriteRaw, so callers must clip first.
std::uint32_t ReadRaw(const PixelView& view, int x, int y)
{
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(view.stride);
    const auto px = static_cast<size_t>(x);
    switch (view.bitsPerPixel)
    {
    case 1:
        return (view.bits[row + px / 8] >> (7 - px % 8)) & 1u;
    case 4:
        // The even pixel of each pair sits in the high half of the byte: for a byte 0xA3, x = 0
        // reads 0xA and x = 1 reads 3.
        return (view.bits[row + px / 2] >> (px % 2 ? 0 : 4)) & 0xFu;
    case 8:
        return view.bits[row + px];
    case 16:
        return view.bits[row + px * 2] | (view.bits[row + px * 2 + 1] << 8);
    case 24:
        return view.bits[row + px * 3] | (view.bits[row + px * 3 + 1] << 8) |
               (view.bits[row + px * 3 + 2] << 16);
    default:
        // The top byte is widened to unsigned before the shift by 24, which could overflow a
        // signed int.
        return view.bits[row + px * 4] | (view.bits[row + px * 4 + 1] << 8) |
               (view.bits[row + px * 4 + 2] << 16) |
               (std::uint32_t{view.bits[row + px * 4 + 3]} << 24);
    }
}

// Mirrors ReadRaw's layouts and uses only as many low bits of raw as a pixel has; higher ones are
// dropped.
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
        // Eight pixels share the byte, so only the masked bit may change. For x = 10 the mask is
        // 0x80 >> 2 = 0x20 in byte 1.
        byte = static_cast<std::uint8_t>(raw & 1u ? byte | mask : byte & ~mask);
        return;
    }
    case 4:
    {
        std::uint8_t& byte = view.bits[row + px / 2];
        // The other half of the byte belongs to the neighbouring pixel and is kept.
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

// Raw values of 24 and 32 bits hold blue in the low byte while a COLORREF holds red there, so the
// default case swaps them.
COLORREF DecodeColor(const PixelView& view, std::uint32_t raw)
{
    switch (view.bitsPerPixel)
    {
    case 1:
        return raw ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
    case 4:
    case 8:
        // An index past the palette's end decodes to black.
        return raw < view.palette.size() ? view.palette[raw] : RGB(0, 0, 0);
    case 16:
        return RGB(Expand((raw >> 11) & 0x1F, 5), Expand((raw >> 5) & 0x3F, 6),
                   Expand(raw & 0x1F, 5));
    default:
        return RGB(static_cast<BYTE>(raw >> 16), static_cast<BYTE>(raw >> 8),
                   static_cast<BYTE>(raw));
    }
}

// Gives the raw value to pass to WriteRaw. Below 16 bits that is the nearest available colour, so
// decoding it may not return the colour asked for.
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
        // Grey 0x808080 is nearer to white (3 * 127 * 127 = 48387) than to black (3 * 128 * 128 =
        // 49152) and gives 1; 0x7F7F7F gives 0. The mask drops the COLORREF's top byte, which is
        // no colour channel.
        return static_cast<std::uint32_t>(NearestIndex(kMono, color & 0xFFFFFF));
    }
    case 4:
    case 8:
    {
        const int index = NearestIndex(view.palette, color & 0xFFFFFF);
        // NearestIndex gives -1 for an empty palette, which must not reach the pixel as a raw
        // value.
        return index < 0 ? 0 : static_cast<std::uint32_t>(index);
    }
    case 16:
        // Low bits are cut off, not rounded: red 0xFF, green 0x80, blue 0x08 give 0xF800 | 0x0400
        // | 0x0001 = 0xFC01. A raw value decoded by DecodeColor encodes back to itself, as Expand
        // keeps its bits on top.
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    default:
        // The unused top byte of a 32-bit pixel comes out as 0.
        return (r << 16) | (g << 8) | b;
    }
}

// Compares by the sum of squared channel differences, unweighted. Returns -1 only for an empty
// palette.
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
        // Nothing can be nearer than an exact match, so the search ends at the first one, even if
        // the palette repeats the colour.
        if (distance == 0)
            return static_cast<int>(i);
        // The strict comparison lets the lowest index win a tie. Testing best < 0 first makes the
        // first entry count although bestDistance starts at 0.
        if (best < 0 || distance < bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace posix::gdi
