/*
 * Builds the default colour table for screens of 1, 4 or 8 bits per pixel, and reads single pixels
 * of a framebuffer back as colours. The two meet only through the framebuffer: up to 8 bits, the
 * pixel is an index into the screen's own systemPalette, which may differ from the default table.
 * Deeper pixels carry their colour themselves and need no table.
 */
#include "display/system_palette.h"

#include "display/display.h"

#include <array>

namespace posix::display
{

namespace
{

// The tables are written as 0xRRGGBB, but a COLORREF keeps red in its low byte, so the channels
// are reordered here.
constexpr COLORREF Hex(DWORD rrggbb)
{
    return RGB(static_cast<BYTE>(rrggbb >> 16), static_cast<BYTE>(rrggbb >> 8),
               static_cast<BYTE>(rrggbb));
}

constexpr std::array<DWORD, 16> kVga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                        0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                        0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr std::array<DWORD, 10> kLowStatic = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                              0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
constexpr std::array<DWORD, 10> kHighStatic = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                               0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

} // namespace

// The position in the result is the pixel value, so the order of the entries matters. Other depths
// yield an empty vector.
std::vector<COLORREF> DefaultSystemPalette(int bitsPerPixel)
{
    std::vector<COLORREF> palette;
    if (bitsPerPixel == 1)
    {
        palette = {Hex(0x000000), Hex(0xFFFFFF)};
    }
    else if (bitsPerPixel == 4)
    {
        for (DWORD c : kVga)
            palette.push_back(Hex(c));
    }
    else if (bitsPerPixel == 8)
    {
        for (DWORD c : kLowStatic)
            palette.push_back(Hex(c));
        // Fills the 236 entries between the two static groups from the index bits: three for red,
        // three for green, two for blue. Index 10 (binary 00001010) gives red 2 << 5 = 64, green 1
        // << 5 = 32, blue 0.
        for (int i = 10; i < 246; ++i)
            palette.push_back(RGB(static_cast<BYTE>((i & 7) << 5),
                                  static_cast<BYTE>(((i >> 3) & 7) << 5),
                                  static_cast<BYTE>(((i >> 6) & 3) << 6)));
        for (DWORD c : kHighStatic)
            palette.push_back(Hex(c));
    }
    return palette;
}

// Does not check x and y, so the caller must keep them inside the screen.
COLORREF PixelColor(const Framebuffer& screen, int x, int y)
{
    const std::uint8_t* row = screen.bits.data() + static_cast<std::size_t>(y) * screen.stride;
    // An index beyond the palette reads as black instead of running past its end.
    auto lookup = [&](unsigned index) -> COLORREF
    { return index < screen.systemPalette.size() ? screen.systemPalette[index] : 0; };
    switch (screen.bitsPerPixel)
    {
    case 1:
        // The leftmost pixel is the top bit: x = 10 is bit 5 of byte 1.
        return lookup((row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
        return lookup(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
    case 8:
        return lookup(row[x]);
    case 16:
    {
        unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        unsigned r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
        // Repeating the top bits in the low ones makes full scale reach 255: 0x1F gives 0xF8 |
        // 0x07 = 0xFF.
        return RGB(static_cast<BYTE>((r << 3) | (r >> 2)), static_cast<BYTE>((g << 2) | (g >> 4)),
                   static_cast<BYTE>((b << 3) | (b >> 2)));
    }
    case 24:
        return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default:
        return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
}

} // namespace posix::display
