// Small DIBs built byte by byte, RAII holders and read-back helpers for the GDI tests.
#pragma once

#include "test_gdi.h"
#include "windows.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace gditest
{

struct DcDeleter
{
    void operator()(HDC hdc) const { DeleteDC(hdc); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct ObjectDeleter
{
    void operator()(void* object) const { DeleteObject(object); }
};
template <class H> using Unique = std::unique_ptr<std::remove_pointer_t<H>, ObjectDeleter>;
using UniqueBitmap = Unique<HBITMAP>;
using UniquePalette = Unique<HPALETTE>;

inline UniqueDc MemoryDc()
{
    return UniqueDc(CreateCompatibleDC(nullptr));
}

// A memory DC holding a 32-bpp bitmap: bitmaps made compatible with it are 32 bpp on every
// display, so colours come back exactly.
struct TrueColorDc
{
    UniqueDc dc = MemoryDc();
    UniqueBitmap bitmap{CreateBitmap(1, 1, 1, 32, nullptr)};
    HGDIOBJ old = SelectObject(dc.get(), bitmap.get());
    ~TrueColorDc() { SelectObject(dc.get(), old); }
    HDC get() const { return dc.get(); }
};

// A packed DIB: header (40, 108 or 124 bytes), masks or colour table, then the bits.
class Dib
{
public:
    Dib(DWORD headerSize, LONG width, LONG height, WORD bitCount, DWORD compression)
        : bytes_(headerSize, 0)
    {
        BITMAPINFOHEADER header{};
        header.biSize = headerSize;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = bitCount;
        header.biCompression = compression;
        std::memcpy(bytes_.data(), &header, sizeof header);
    }

    void Append32(DWORD value)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
    void AppendColor(COLORREF c)
    {
        Append32((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    }
    // Masks of a V4/V5 header live inside it, at offset 40.
    void SetHeaderMasks(DWORD r, DWORD g, DWORD b)
    {
        const DWORD masks[] = {r, g, b};
        std::memcpy(bytes_.data() + 40, masks, sizeof masks);
    }
    void EndInfo() { infoSize_ = bytes_.size(); }
    void AppendBits(const std::vector<BYTE>& bits)
    {
        bytes_.insert(bytes_.end(), bits.begin(), bits.end());
        Header().biSizeImage = static_cast<DWORD>(bits.size());
    }

    BITMAPINFOHEADER& Header() { return *reinterpret_cast<BITMAPINFOHEADER*>(bytes_.data()); }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(bytes_.data()); }
    const void* Bits() const { return bytes_.data() + infoSize_; }

    HBITMAP Create(HDC hdc = nullptr)
    {
        return CreateDIBitmap(hdc, &Header(), CBM_INIT, Bits(), Info(), DIB_RGB_COLORS);
    }

private:
    std::vector<BYTE> bytes_;
    size_t infoSize_ = 0;
};

// A bitmap's pixels as RGB, rows from the top, read with a top-down 32-bpp GetDIBits.
inline std::vector<COLORREF> ReadBack(HBITMAP bitmap, int width, int height)
{
    const UniqueDc dc = MemoryDc();
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> bits(static_cast<size_t>(width * height), 0xCCCCCCCC);
    if (GetDIBits(dc.get(), bitmap, 0, static_cast<UINT>(height), bits.data(), &info,
                  DIB_RGB_COLORS) != height)
        return {};
    std::vector<COLORREF> colors;
    for (DWORD px : bits)
        colors.push_back(
            RGB(static_cast<BYTE>(px >> 16), static_cast<BYTE>(px >> 8), static_cast<BYTE>(px)));
    return colors;
}

// A 32-bpp-like device bitmap filled from colours (rows from the top), through SetPixel.
inline HBITMAP MakeBitmap(int width, int height, const std::vector<COLORREF>& colors)
{
    const UniqueDc dc = MemoryDc();
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    const HGDIOBJ old = SelectObject(dc.get(), bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(dc.get(), x, y, colors[static_cast<size_t>(y * width + x)]);
    SelectObject(dc.get(), old);
    return bitmap;
}

} // namespace gditest
