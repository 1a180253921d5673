// Device bitmaps made from and read back as colours, through the Win32 API alone, for the
// image library's tests.
#pragma once

#include "afxwin.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace imagetest
{

struct BitmapDeleter
{
    void operator()(HBITMAP hBitmap) const { ::DeleteObject(hBitmap); }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

struct Colors
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels; // rows from the top
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool operator==(const Colors&) const = default;
};

// A bitmap's pixels, read with a top-down 32-bpp GetDIBits; empty when that fails.
inline Colors ReadColors(HBITMAP hBitmap)
{
    BITMAP bm{};
    if (::GetObjectW(hBitmap, sizeof bm, &bm) == 0)
        return {};
    BITMAPINFO info{};
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), bm.bmWidth, -bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> bits(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight);
    const HDC hDC = ::CreateCompatibleDC(nullptr);
    const int lines = ::GetDIBits(hDC, hBitmap, 0, static_cast<UINT>(bm.bmHeight), bits.data(),
                                  &info, DIB_RGB_COLORS);
    ::DeleteDC(hDC);
    if (lines != bm.bmHeight)
        return {};
    Colors colors{bm.bmWidth, bm.bmHeight, {}};
    for (const DWORD px : bits)
        colors.pixels.push_back(
            RGB(static_cast<BYTE>(px >> 16), static_cast<BYTE>(px >> 8), static_cast<BYTE>(px)));
    return colors;
}

// A 32-bpp device bitmap with the given colours.
inline HBITMAP MakeBitmap(int width, int height, const std::function<COLORREF(int, int)>& color)
{
    std::vector<DWORD> bits;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const COLORREF c = color(x, y);
            bits.push_back((DWORD{GetRValue(c)} << 16) | (DWORD{GetGValue(c)} << 8) | GetBValue(c));
        }
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const HBITMAP hBitmap = ::CreateBitmap(width, height, 1, 32, nullptr);
    const HDC hDC = ::CreateCompatibleDC(nullptr);
    ::SetDIBits(hDC, hBitmap, 0, static_cast<UINT>(height), bits.data(), &info, DIB_RGB_COLORS);
    ::DeleteDC(hDC);
    return hBitmap;
}

// The pixels of a DIB (header, colour table or masks, bits), decoded into a 32-bpp bitmap.
inline Colors DecodeDib(const BITMAPINFO* pInfo, const void* pBits)
{
    const HDC hDC = ::CreateCompatibleDC(nullptr);
    const HBITMAP hTrueColor = ::CreateBitmap(1, 1, 1, 32, nullptr);
    const HGDIOBJ hOld = ::SelectObject(hDC, hTrueColor);
    const UniqueBitmap bitmap(
        ::CreateDIBitmap(hDC, &pInfo->bmiHeader, CBM_INIT, pBits, pInfo, DIB_RGB_COLORS));
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hTrueColor);
    ::DeleteDC(hDC);
    return bitmap ? ReadColors(bitmap.get()) : Colors{};
}

// The pixels of a BMP file's bytes, decoded where its file header says the bits are.
inline Colors DecodeBmpFile(const std::vector<BYTE>& file)
{
    BITMAPFILEHEADER fileHeader;
    if (file.size() < sizeof fileHeader + sizeof(BITMAPINFOHEADER))
        return {};
    std::memcpy(&fileHeader, file.data(), sizeof fileHeader);
    if (fileHeader.bfOffBits > file.size())
        return {};
    // A copy, so that the decoder may read a whole colour table behind a short one.
    std::vector<BYTE> info(file.begin() + sizeof fileHeader, file.begin() + fileHeader.bfOffBits);
    info.resize(std::max<std::size_t>(info.size(), sizeof(BITMAPINFOHEADER) + 256 * 4));
    return DecodeDib(reinterpret_cast<const BITMAPINFO*>(info.data()),
                     file.data() + fileHeader.bfOffBits);
}

// Colours that survive every depth's own table: the 16 standard colours for 4 and 8 bits,
// black and white for 1, and channels that 5 bits per channel keep for 16 and more.
inline COLORREF Survivor(int bitCount, int x, int y)
{
    const int i = x / 2 + 3 * y;
    if (bitCount == 1)
        return i % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    if (bitCount <= 8)
    {
        const COLORREF standard[] = {RGB(0, 0, 0),     RGB(255, 255, 255), RGB(255, 0, 0),
                                     RGB(0, 0, 255),   RGB(0, 255, 0),     RGB(128, 128, 128),
                                     RGB(255, 255, 0), RGB(0, 128, 128)};
        return standard[i % 8];
    }
    const BYTE levels[] = {0x00, 0x84, 0xFF};
    return RGB(levels[i % 3], levels[(i / 3) % 3], levels[(i / 9) % 3]);
}

} // namespace imagetest
