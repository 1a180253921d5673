// Device contexts on windows, for user32's GetDC/BeginPaint. A window DC draws into its
// top-level window's surface inside the window's client area (clipped to it) and presents
// what it changed. GDI knows windows only as user32 tells it: user32 pushes each window DC's
// place into it, and GDI never calls user32.
#pragma once

#include "windef.h"

#include <utility>
#include <vector>

namespace posix::gdi
{

// Where a window DC draws.
struct WindowPlace
{
    bool live = false;       // false once the window is gone: the DC draws nowhere
    bool showing = false;    // the window and all its ancestors visible
    RECT client{};           // the client area in screen coordinates
    HWND topLevel = nullptr; // the top-level window whose surface holds it
};

// A new DC for the client area of hwnd at place (the whole screen when hwnd is null, and
// place unused); null on failure, ERROR_INVALID_HANDLE when the window is not live.
HDC CreateWindowDC(HWND hwnd, const WindowPlace& place);

// Releases a DC made by CreateWindowDC; false when hdc is not one.
bool ReleaseWindowDC(HDC hdc);

// The DCs made by CreateWindowDC for windows and not yet released, with their windows.
std::vector<std::pair<HDC, HWND>> WindowDcs();

// Moves a window DC to its window's new place; false when hdc is not a window DC.
bool SetWindowPlace(HDC hdc, const WindowPlace& place);

// Called by each RealizePalette that changed the system palette, with the window of the DC
// that realized it (null for the screen and memory DCs), so that user32 can tell its windows.
using PaletteChangedListener = void (*)(HWND realizer);
void SetPaletteChangedListener(PaletteChangedListener listener);

} // namespace posix::gdi
