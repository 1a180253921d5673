// Where a DC draws: its pixels, its origin in them and its clip.
#pragma once

#include "pixels.h"

namespace posix::gdi
{

struct DcSurface
{
    PixelView view;
    POINT origin{};        // logical (0, 0) in the view
    RECT clip{};           // drawable part of the view, view coordinates
    bool screen = false;   // drawing must be presented
    HWND window = nullptr; // the top-level window whose surface the view is; null: the screen
    PixelBytes* storage = nullptr; // whose pixels the view shows
};

// Reading never copies pixels that surfaces share; drawing takes its own copy first.
enum class Access
{
    Read,
    Write,
};

// False when the DC has nothing to draw into (a window that is not showing), or, for drawing,
// when its own copy of shared pixels cannot be had.
bool SurfaceOf(const DcObject& dc, DcSurface& out, Access access = Access::Write);

// Bits per pixel of bitmaps compatible with the DC (null: the screen).
int CompatibleDepth(HDC hdc);

// Tells the display what changed, in view coordinates.
void PresentChange(const DcSurface& surface, const RECT& changed);

} // namespace posix::gdi
