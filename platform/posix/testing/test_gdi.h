// Test interface of the POSIX GDI: failure injection for object creation, live object counts
// for leak checks, and a DC's pixels read back. The program never calls it.
#pragma once

#include "windows.h"

#include <vector>

namespace posixtest
{

enum class GdiKind
{
    Bitmap,
    Palette,
    Brush,
    MemoryDc,
    WindowDc,
};

// The next count GDI object or DC creations fail (as out of memory); 0 stops injecting.
void FailNextGdiCreations(int count);

// The next pass creations succeed, then count fail.
void FailGdiCreationsAfter(int pass, int count);
// Injected creation failures not yet taken.
int PendingGdiCreationFailures();

// Objects of that kind alive now, stock and shared objects not counted.
int LiveGdiObjects(GdiKind kind);

// RealizePalette calls so far that found a palette to realize.
int PaletteRealizations();

// The next count GetDIBits sizing calls (no bits pointer) for uncompressed DIBs report
// biSizeImage 0, as Win32 allows; 0 stops it.
void ReportNoSizeInNextSizings(int count);

// The pixels of the bitmap selected into a memory DC, or of a window DC's client area, as
// RGB, row by row from the top; empty when hdc is not a DC.
struct GdiPixels
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};
GdiPixels ReadDcPixels(HDC hdc);

} // namespace posixtest
