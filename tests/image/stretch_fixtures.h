// Small hand-made bitmaps and targets for the stretch painter's tests.
#pragma once

#include "afxwin.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace stretchtest
{

// What a memory context's bitmap holds, read back through the Win32 API alone.
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> colors;
    // Colours are stored row by row, so in a bitmap 4 wide At(1, 2) reads index 2 * 4 + 1 = 9. The
    // caller must keep x and y inside the bitmap.
    COLORREF At(int x, int y) const { return colors[static_cast<std::size_t>(y * width + x)]; }
};

inline Pixels ReadPixels(HDC dc)
{
    BITMAP bm{};
    ::GetObjectW(::GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm);
    Pixels pixels{bm.bmWidth, bm.bmHeight, {}};
    // Rows form the outer loop because At() expects that order. Masking drops the top byte, so
    // CLR_INVALID from a failed read would show as white.
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x)
            pixels.colors.push_back(::GetPixel(dc, x, y) & 0xFFFFFF);
    return pixels;
}

inline constexpr COLORREF kUntouched = RGB(0x77, 0x77, 0x77);

// Gives a pixel a colour that tells where it came from: Id(3, 2) is RGB(3, 2, 0x55). Coordinates
// wrap at 256.
inline COLORREF Id(int x, int y)
{
    return RGB(static_cast<BYTE>(x), static_cast<BYTE>(y), 0x55);
}

inline HBITMAP MakeBitmap(int width, int height, const std::function<COLORREF(int, int)>& color)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateBitmap(width, height, 1, 32, nullptr);
    // A bitmap can be selected into one DC at a time, so it is taken out again before it is handed
    // to the caller, who must delete it.
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ::SetPixel(dc, x, y, color(x, y));
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return bitmap;
}

// A CDC on a memory context holding a 32-bpp bitmap filled with kUntouched.
class Target
{
public:
    Target(int width, int height)
        : bitmap_(MakeBitmap(width, height, [](int, int) { return kUntouched; }))
    {
        dc_.Attach(::CreateCompatibleDC(nullptr));
        old_ = ::SelectObject(dc_.m_hDC, bitmap_);
    }
    // The old bitmap goes back in first, since DeleteObject fails on a bitmap that is still
    // selected.
    ~Target()
    {
        ::SelectObject(dc_.m_hDC, old_);
        dc_.DeleteDC();
        ::DeleteObject(bitmap_);
    }
    CDC* operator->() { return &dc_; }
    CDC* get() { return &dc_; }
    Pixels Read() const { return ReadPixels(dc_.m_hDC); }

private:
    CDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_ = nullptr;
};

struct Source
{
    HBITMAP handle;
    explicit Source(int width, int height) : handle(MakeBitmap(width, height, Id)) {}
    ~Source() { ::DeleteObject(handle); }
};

} // namespace stretchtest
