// GDI objects and the handle table that names them. Handles are serial numbers in a range of
// their own, looked up here; a stale or foreign handle finds nothing.
#pragma once

#include "windows.h"

#include "common/pixel_bytes.h"
#include "gdi/window_dc.h"

#include <cstdint>
#include <functional>
#include <span>
#include <variant>
#include <vector>

namespace posix::gdi
{

// Pixels of a device bitmap: top-down rows, stride bytes apart (rows padded to 4 bytes), in
// the layout of posix::display::Framebuffer. 1 bpp is monochrome (0 black, 1 white); 4 and 8
// bpp hold indexes into the display's system palette; 16 is 5-6-5; 24 B,G,R; 32 B,G,R,x.
struct Surface
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 1;
    int stride = 0;
    PixelBytes bits;
};

// Allocates a zeroed surface; false (error set) when the size is unreasonable or the memory
// cannot be had.
bool MakeSurface(Surface& surface, int width, int height, int bitsPerPixel);
// A surface over pixels that outlive it (PixelBytes::Borrowed); false, surface untouched, when
// they are not exactly the bytes of that size and format.
bool MakeSurfaceOver(Surface& surface, int width, int height, int bitsPerPixel,
                     std::span<const BYTE> pixels);

struct BitmapObject
{
    Surface surface;
    HDC selectedIn = nullptr;
    bool deletePending = false; // DeleteObject while selected: gone when deselected
    bool shared = false;        // the one 1 x 1 bitmap every memory DC starts with
};

struct PaletteObject
{
    std::vector<PALETTEENTRY> entries;
    bool stock = false;
};

struct BrushObject
{
    COLORREF color = 0;
    bool hollow = false;
    bool stock = false;
};

struct DcAttributes
{
    HPALETTE palette = nullptr;
    bool paletteBackground = false;
    HBRUSH brush = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int stretchMode = BLACKONWHITE;
};

struct DcObject
{
    bool memory = false;
    HWND hwnd = nullptr;    // window DCs; null is the screen
    gdi::WindowPlace place; // where a window DC draws, as user32 last said
    HBITMAP bitmap = nullptr;
    DcAttributes attributes;
    // System palette index of each logical palette entry after the last realization.
    std::vector<int> paletteMap;
};

using Object = std::variant<BitmapObject, PaletteObject, BrushObject, DcObject>;

// Adds an object and names it; null when an injected failure (hooks.h) refuses the creation.
HGDIOBJ Insert(Object object);
// Adds a stock object: never refused, never counted, never deleted.
HGDIOBJ InsertStock(Object object);
void Erase(HGDIOBJ handle);

Object* Lookup(const void* handle);
bool IsStock(const void* handle);
// Calls visit with every object that is not a stock object.
void ForEachObject(const std::function<void(HGDIOBJ, const Object&)>& visit);

template <class T> T* LookupAs(const void* handle)
{
    Object* object = Lookup(handle);
    return object ? std::get_if<T>(object) : nullptr;
}

inline DcObject* LookupDc(HDC hdc)
{
    return LookupAs<DcObject>(hdc);
}

// Win32 error codes GDI reports.
inline constexpr DWORD kErrorInvalidHandle = 6;
inline constexpr DWORD kErrorNotEnoughMemory = 8;
inline constexpr DWORD kErrorInvalidParameter = 87;
void SetError(DWORD code);

// A new zeroed device bitmap; null (error set) when it cannot be made.
HBITMAP NewBitmap(int width, int height, int bitsPerPixel);
// A new device bitmap over pixels that outlive it, in its own layout (rows as MakeSurface lays
// them out): read where they are, copied on the first write; null when they do not fit.
HBITMAP NewBitmapOver(int width, int height, int bitsPerPixel, std::span<const BYTE> pixels);

// Stock and shared objects, made on first use.
HBITMAP SharedMonoBitmap();
HPALETTE DefaultPalette();

// Deselect a bitmap from its DC's bookkeeping, finishing a pending delete.
void ReleaseBitmapSelection(HBITMAP bitmap);

} // namespace posix::gdi
