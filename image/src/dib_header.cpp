// Header arithmetic of device-independent bitmaps: the fields the library reads, the length of
// a colour table, and where a packed DIB's pixel bits begin.
#include "dibapi.h"

#include <cstring>

namespace
{

constexpr DWORD nTableBytesMask = 0xFFFF; // the colour table's byte size is kept in 16 bits

} // namespace

LONG GetBmpWidth(BITMAPINFO bmi)
{
    return bmi.bmiHeader.biWidth;
}

LONG GetBmpHeight(BITMAPINFO bmi)
{
    return bmi.bmiHeader.biHeight;
}

BOOL IsBmpCompressed(BITMAPINFO bmi)
{
    return bmi.bmiHeader.biCompression != BI_RGB ? TRUE : FALSE;
}

DWORD GetBmpColorCount(BITMAPINFO bmi)
{
    const BITMAPINFOHEADER& header = bmi.bmiHeader;
    if (header.biClrUsed != 0)
        return header.biClrUsed;
    switch (header.biBitCount)
    {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

DWORD GetBmpPaletteSize(BITMAPINFO bmi)
{
    return GetBmpColorCount(bmi) * static_cast<DWORD>(sizeof(RGBQUAD)); // wraps at 32 bits
}

LPBYTE GetBmpBits(LPBITMAPINFO lpbi)
{
    // Only the header is read: a packed DIB need not have four more bytes behind it.
    BITMAPINFO bmi = {};
    std::memcpy(&bmi.bmiHeader, lpbi, sizeof(BITMAPINFOHEADER));
    const DWORD nTableBytes = GetBmpPaletteSize(bmi) & nTableBytesMask;
    return reinterpret_cast<LPBYTE>(lpbi) + bmi.bmiHeader.biSize + nTableBytes;
}
