// CreateDIBitmap and SetDIBits: DIB pixels into device bitmaps, colours matched to the
// bitmap's format.
#include "dib_bitmaps.h"
#include "dib_rows.h"
#include "dc_surface.h"
#include "pixels.h"
#include "rle_decode.h"

#include <algorithm>
#include <cstdlib>

namespace posix::gdi
{

void StoreDecoded(Surface& surface, const DecodedDib& decoded)
{
    const PixelView view = ViewOf(surface);
    const int width = std::min(surface.width, decoded.width);
    const int height = std::min(surface.height, decoded.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto i = static_cast<size_t>(y) * static_cast<size_t>(decoded.width) +
                           static_cast<size_t>(x);
            if (!decoded.written[i])
                continue;
            const COLORREF color = decoded.pixels[i];
            // A 32-bpp bitmap keeps the unused byte of 32-bpp DIB pixels.
            const std::uint32_t unused = view.bitsPerPixel == 32 ? color & 0xFF000000 : 0;
            WriteRaw(view, x, y, EncodeColor(view, color) | unused);
        }
}

// A new bitmap of that size holding the DIB's rows; null (error set) when the rows cannot be
// read or the bitmap cannot be made.
HBITMAP NewBitmapFromDib(int width, int height, int depth, const DibInfo& info,
                         std::span<const BYTE> bits)
{
    // Run-length data and the common formats go straight into the new (zeroed) bitmap; the
    // rest are decoded to RGB first.
    const bool runLength = info.RunLength();
    if (runLength && !DecodableSize(info))
        return nullptr;
    const bool direct = !runLength && DibRowsServed(depth, info, bits, 0, info.height);
    DecodedDib decoded;
    if (!runLength && !direct && !DecodeDib(info, bits, 0, info.height, decoded))
        return nullptr;
    const HBITMAP handle = NewBitmap(width, height, depth);
    if (!handle)
        return nullptr;
    Surface& surface = LookupAs<BitmapObject>(handle)->surface;
    if (runLength)
        DecodeRunLength(info, bits, surface);
    else if (direct)
        StoreDibRows(surface, info, bits, 0, info.height);
    else
        StoreDecoded(surface, decoded);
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
    if (DibRowsServed(bitmap->surface.bitsPerPixel, info, BitsArgument(lpBits, info, lines), first,
                      lines))
    {
        StoreDibRows(bitmap->surface, info, BitsArgument(lpBits, info, lines), first, lines);
        return lines;
    }
    DecodedDib decoded;
    if (!DecodeDib(info, BitsArgument(lpBits, info, lines), first, lines, decoded))
        return 0;
    StoreDecoded(bitmap->surface, decoded);
    return lines;
}
