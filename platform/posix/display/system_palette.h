// The default system palette of palette devices: black and white at 1 bit per pixel, the 16
// VGA colours at 4, and at 8 the 20 static colours around a 6-bit colour cube.
#pragma once

#include "windef.h"

#include <vector>

namespace posix::display
{

std::vector<COLORREF> DefaultSystemPalette(int bitsPerPixel);

// The RGB colour of the pixel at (x, y).
COLORREF PixelColor(const struct Framebuffer& screen, int x, int y);

} // namespace posix::display
