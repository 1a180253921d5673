// Shared pieces of the differential probe: RAII holders for GDI objects and the text form of
// results, identical on both targets so that their outputs compare line by line.
#pragma once

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace probe
{

struct DcDeleter
{
    void operator()(HDC hdc) const { DeleteDC(hdc); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct BitmapDeleter
{
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

// The screen DC, released on scope exit.
class ScreenDc
{
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc()
    {
        if (dc_)
            ReleaseDC(nullptr, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// Selects an object into a DC for the holder's lifetime.
class Selection
{
public:
    // A null object selects nothing.
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr)
    {
    }
    ~Selection()
    {
        if (old_)
            SelectObject(dc_, old_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

inline std::string Format(const char* format, auto... args)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// One result line: the case name, then its fields.
inline void PrintLine(const std::string& name, const std::string& fields)
{
    std::printf("%s %s\n", name.c_str(), fields.c_str());
}

// The pixels of a bitmap (not selected into any DC) as 32-bpp top-down rows, read with
// GetDIBits into a buffer prefilled with 0xCC so unwritten bytes show. Empty when it fails.
struct ReadBack
{
    int lines = 0;
    std::vector<DWORD> pixels;
};

inline ReadBack ReadPixels(HDC dc, HBITMAP bitmap, LONG width, LONG height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ReadBack result;
    result.pixels.assign(static_cast<size_t>(width) * height, 0xCCCCCCCC);
    result.lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), result.pixels.data(), &info,
                             DIB_RGB_COLORS);
    return result;
}

} // namespace probe

namespace probe::cases
{

// Each prints one line per case and returns the process exit code.
int Dib();
int Stretch();
// Writes its settings files into the folder `directory` names (ending in a path separator).
int Profile(const std::basic_string<WCHAR>& directory);

} // namespace probe::cases
