// The display's format and system palette as GDI sees them, and the standard colour tables.
#pragma once

#include "display/display.h"
#include "display/system_palette.h"

#include <span>

namespace posix::gdi
{

inline constexpr int kReservedColors = display::kReservedColors;

display::Framebuffer& Screen();
int ScreenDepth();
bool IsPaletteDevice();

// The colours of the indexes of a 4 or 8 bpp surface: the system palette on a palette device
// of that depth, else the standard table of that depth.
std::span<const COLORREF> PaletteFor(int bitsPerPixel);

// The system palette of a palette device, sized to the depth (standard colours filled in
// when the display left it empty); empty on a true-colour device.
std::vector<COLORREF>& SystemPaletteStorage();

// The standard tables: 2 (black, white), 16 (VGA) or 256 entries (20 reserved colours at both
// ends, a colour cube between).
std::span<const COLORREF> StandardTable(int bitsPerPixel);

// DEFAULT_PALETTE's 20 colours.
std::span<const COLORREF> DefaultPaletteColors();

} // namespace posix::gdi
