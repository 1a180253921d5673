// The display's system palette as GDI sees it; the standard tables themselves are the display's.
#include "system_palette.h"

#include "display/system_palette.h"

namespace posix::gdi
{
// Fetches the current display's screen image afresh on each call, so depth and palette follow it
// and nothing is cached here. The mutable palette lives in that image; SystemPaletteStorage brings
// it to the right size before handing it out, and PaletteFor chooses between it and the fixed
// table.
display::Framebuffer& Screen()
{
    return display::Current().Screen();
}

int ScreenDepth()
{
    return Screen().bitsPerPixel;
}

bool IsPaletteDevice()
{
    return ScreenDepth() <= 8;
}

std::vector<COLORREF>& SystemPaletteStorage()
{
    display::Framebuffer& screen = Screen();
    if (screen.bitsPerPixel > 8)
    {
        screen.systemPalette.clear();
        return screen.systemPalette;
    }
    const auto table = StandardTable(screen.bitsPerPixel);
    // Refills only on a size mismatch, so entries changed earlier survive later calls, while a
    // 16-entry palette left from 4 bpp is replaced once the screen has 8.
    if (screen.systemPalette.size() != table.size())
        screen.systemPalette.assign(table.begin(), table.end());
    return screen.systemPalette;
}

std::span<const COLORREF> PaletteFor(int bitsPerPixel)
{
    if (ScreenDepth() == bitsPerPixel && bitsPerPixel <= 8)
        return SystemPaletteStorage();
    return StandardTable(bitsPerPixel);
}

std::span<const COLORREF> StandardTable(int bitsPerPixel)
{
    return display::StandardPalette(bitsPerPixel);
}

std::span<const COLORREF> DefaultPaletteColors()
{
    return display::ReservedColors();
}

} // namespace posix::gdi
