// The standard colour tables of palette devices, which the display starts its system palette
// from and GDI maps indexes through: black and white at 1 bit per pixel, the 16 VGA colours at 4,
// and at 8 the 20 reserved colours around a colour cube.
#pragma once

#include "windef.h"

#include <span>
#include <vector>

namespace posix::display
{

inline constexpr int kReservedColors = 20;

// The table of a depth: 2, 16 or 256 entries; empty above 8 bits per pixel.
std::span<const COLORREF> StandardPalette(int bitsPerPixel);

// The 20 reserved colours in order: the 10 that open the 256-entry table, then the 10 that close
// it.
std::span<const COLORREF> ReservedColors();

// A fresh system palette of a depth: a copy of its standard table.
std::vector<COLORREF> DefaultSystemPalette(int bitsPerPixel);

// The RGB colour of the pixel at (x, y).
COLORREF PixelColor(const struct Framebuffer& screen, int x, int y);

} // namespace posix::display
