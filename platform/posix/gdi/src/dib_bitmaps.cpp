// CreateDIBitmap and SetDIBits: DIB pixels into device bitmaps, colours matched to the
// bitmap's format.
#include "dib_bitmaps.h"
#include "dib_rows.h"
#include "dc_surface.h"
#include "rle_decode.h"

#include <algorithm>
#include <cstdlib>

namespace posix::gdi
{

// A new bitmap of that size holding the DIB's rows; null (error set) when the rows cannot be
// read or the bitmap cannot be made.
HBITMAP NewBitmapFromDib(int width, int height, int depth, const DibInfo& info,
                         std::span<const BYTE> bits)
{
    // The rows go straight into the new (zeroed) bitmap.
    const bool runLength = info.RunLength();
    if (runLength ? !DecodableSize(info) : !DibRowsReadable(info, bits, 0, info.height))
        return nullptr;
    const HBITMAP handle = NewBitmap(width, height, depth);
    if (!handle)
        return nullptr;
    Surface& surface = LookupAs<BitmapObject>(handle)->surface;
    if (runLength)
        DecodeRunLength(info, bits, surface);
    else
        StoreDibRows(surface, info, bits, 0, info.height);
    return handle;
}

HBITMAP BitmapFromDib(HDC hdc, const DibInfo& info, std::span<const BYTE> bits)
{
    return NewBitmapFromDib(info.width, info.height, CompatibleDepth(hdc), info, bits);
}

} // namespace posix::gdi

using namespace posix::gdi;

namespace
{

bool ParseInfoArgument(const BITMAPINFO* pbmi, UINT usage, DibInfo& info)
{
    // Colour tables of palette indexes are not supported; every caller passes RGB.
    if (usage != DIB_RGB_COLORS || !pbmi)
    {
        SetError(kErrorInvalidParameter);
        return false;
    }
    return ParseDibInfo(InfoBytes(pbmi), info);
}

std::span<const BYTE> BitsArgument(const void* bits, const DibInfo& info, int lines)
{
    return {static_cast<const BYTE*>(bits), BitsBytes(info, lines)};
}

} // namespace

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit,
                              const void* pjBits, const BITMAPINFO* pbmi, UINT iUsage)
{
    if (hdc && !LookupDc(hdc))
    {
        SetError(kErrorInvalidHandle);
        return nullptr;
    }
    if (!pbmih || pbmih->biSize < sizeof(BITMAPINFOHEADER) || pbmih->biWidth <= 0 ||
        pbmih->biHeight == 0)
    {
        SetError(kErrorInvalidParameter);
        return nullptr;
    }
    if (!(flInit & CBM_INIT) || !pjBits)
        return NewBitmap(pbmih->biWidth, std::abs(pbmih->biHeight), CompatibleDepth(hdc));
    DibInfo info;
    if (!ParseInfoArgument(pbmi, iUsage, info))
        return nullptr;
    // The bitmap takes its size from the header argument, its pixels from the DIB.
    return NewBitmapFromDib(pbmih->biWidth, std::abs(pbmih->biHeight), CompatibleDepth(hdc), info,
                            BitsArgument(pjBits, info, info.height));
}

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                     const BITMAPINFO* lpbmi, UINT ColorUse)
{
    BitmapObject* bitmap = LookupAs<BitmapObject>(hbm);
    if ((hdc && !LookupDc(hdc)) || !bitmap || bitmap->shared)
    {
        SetError(kErrorInvalidHandle);
        return 0;
    }
    DibInfo info;
    if (!lpBits || !ParseInfoArgument(lpbmi, ColorUse, info))
        return 0;
    if (info.RunLength())
    {
        start = 0;
        cLines = static_cast<UINT>(info.height);
    }
    const int first = static_cast<int>(std::min<UINT>(start, static_cast<UINT>(info.height)));
    const int lines =
        static_cast<int>(std::min<UINT>(cLines, static_cast<UINT>(info.height - first)));
    if (info.RunLength())
    {
        if (!DecodableSize(info))
            return 0;
        DecodeRunLength(info, BitsArgument(lpBits, info, lines), bitmap->surface);
        return lines;
    }
    const std::span<const BYTE> bits = BitsArgument(lpBits, info, lines);
    if (!DibRowsReadable(info, bits, first, lines))
        return 0;
    StoreDibRows(bitmap->surface, info, bits, first, lines);
    return lines;
}
