// Device bitmaps, stock objects and the object calls common to every kind.
#include "dc_surface.h"
#include "objects.h"
#include "pixels.h"
#include "system_palette.h"

#include <algorithm>
#include <cstring>

namespace posix::gdi
{
namespace
{

// Creates bitmaps, palettes and brushes, hands out their handles, and answers the queries and
// deletion that take a handle of whatever kind. A bitmap's surface is built first and inserted
// only on success, so a failed creation leaves no handle behind. The fields selectedIn and
// deletePending tie DeleteObject to ReleaseBitmapSelection: deleting a selected bitmap is only
// noted, and the release carries it out. Stock objects are made on first use, shared by their
// callers and left in place by DeleteObject.
bool ValidDepth(UINT bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// Rows of CreateBitmap / GetBitmapBits are padded to 2 bytes.
LONG WordStride(int width, int bitsPerPixel)
{
    // Rounds the row's bits up to whole 16-bit words: 3 pixels at 24 bpp are 72 bits, (72 + 15) /
    // 16 = 5 words, so 10 bytes.
    return ((width * bitsPerPixel + 15) / 16) * 2;
}

} // namespace

HBITMAP NewBitmap(int width, int height, int bitsPerPixel)
{
    BitmapObject bitmap;
    if (!MakeSurface(bitmap.surface, width, height, bitsPerPixel))
        return nullptr;
    return static_cast<HBITMAP>(Insert(std::move(bitmap)));
}

HBITMAP NewBitmapOver(int width, int height, int bitsPerPixel, std::span<const BYTE> pixels)
{
    BitmapObject bitmap;
    if (!MakeSurfaceOver(bitmap.surface, width, height, bitsPerPixel, pixels))
        return nullptr;
    return static_cast<HBITMAP>(Insert(std::move(bitmap)));
}

HBITMAP SharedMonoBitmap()
{
    // The static initializer runs once, even when threads race for the first call, so later calls
    // return the same handle.
    static HBITMAP shared = []
    {
        BitmapObject bitmap;
        MakeSurface(bitmap.surface, 1, 1, 1);
        // Exempts the bitmap from the one-DC rule: SelectObject records no owner for it and
        // ReleaseBitmapSelection skips it, so many DCs can hold it at once.
        bitmap.shared = true;
        return static_cast<HBITMAP>(InsertStock(std::move(bitmap)));
    }();
    return shared;
}

HPALETTE DefaultPalette()
{
    static HPALETTE palette = []
    {
        PaletteObject object;
        object.stock = true;
        for (COLORREF c : DefaultPaletteColors())
            object.entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
        return static_cast<HPALETTE>(InsertStock(std::move(object)));
    }();
    return palette;
}

// Call this once the DC no longer names the bitmap, because the bitmap may be gone on return. A
// handle that finds no bitmap is ignored.
void ReleaseBitmapSelection(HBITMAP handle)
{
    BitmapObject* bitmap = LookupAs<BitmapObject>(handle);
    if (!bitmap || bitmap->shared)
        return;
    bitmap->selectedIn = nullptr;
    // Completes a DeleteObject that came while the bitmap was selected.
    if (bitmap->deletePending)
        Erase(handle);
}

} // namespace posix::gdi

using namespace posix::gdi;

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                            const void* lpBits)
{
    // Zero sizes pass this test on purpose; they get the shared bitmap below.
    if (nPlanes != 1 || !ValidDepth(nBitCount) || nWidth < 0 || nHeight < 0)
    {
        SetError(kErrorInvalidParameter);
        return nullptr;
    }
    // Windows answers an empty bitmap with its stock 1 x 1 monochrome one.
    if (nWidth == 0 || nHeight == 0)
        return SharedMonoBitmap();
    const HBITMAP handle = NewBitmap(nWidth, nHeight, static_cast<int>(nBitCount));
    if (!handle || !lpBits)
        return handle;
    Surface& surface = LookupAs<BitmapObject>(handle)->surface;
    // Caller rows and surface rows can differ in padding, so rows are copied singly, each cut to
    // the shorter stride. The caller must supply source * nHeight bytes: 3 x 2 pixels at 8 bpp
    // take 4 * 2 = 8.
    const LONG source = WordStride(nWidth, static_cast<int>(nBitCount));
    const auto* bytes = static_cast<const std::uint8_t*>(lpBits);
    const std::span<const std::uint8_t> input(bytes, static_cast<size_t>(source) * nHeight);
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(surface.bits.data() + static_cast<size_t>(y) * surface.stride,
                    input.subspan(static_cast<size_t>(y) * source).data(),
                    static_cast<size_t>(std::min<LONG>(source, surface.stride)));
    return handle;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    // A null DC is allowed and stands for the screen; only a non-null handle that finds no DC is
    // an error.
    if (hdc && !LookupDc(hdc))
    {
        SetError(kErrorInvalidHandle);
        return nullptr;
    }
    if (cx < 0 || cy < 0)
    {
        SetError(kErrorInvalidParameter);
        return nullptr;
    }
    if (cx == 0 || cy == 0)
        return SharedMonoBitmap();
    return NewBitmap(cx, cy, CompatibleDepth(hdc));
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits)
{
    const BitmapObject* bitmap = LookupAs<BitmapObject>(hbit);
    if (!bitmap)
        return 0;
    const Surface& surface = bitmap->surface;
    const LONG stride = WordStride(surface.width, surface.bitsPerPixel);
    const LONG total = stride * surface.height;
    // A null buffer asks for the size needed, whatever cb says.
    if (!lpvBits)
        return total;
    const LONG wanted = std::clamp<LONG>(cb, 0, total);
    const std::span<std::uint8_t> out(static_cast<std::uint8_t*>(lpvBits),
                                      static_cast<size_t>(wanted));
    // Each pass starts at a row boundary, and only the last chunk can be partial. With a stride of
    // 4 and 6 bytes wanted, row 0 gives 4 bytes and row 1 gives 2.
    for (LONG done = 0; done < wanted;)
    {
        const LONG y = done / stride;
        const LONG chunk = std::min(wanted - done, stride);
        std::memcpy(out.subspan(static_cast<size_t>(done)).data(),
                    surface.bits.data() + static_cast<size_t>(y) * surface.stride,
                    static_cast<size_t>(chunk));
        done += chunk;
    }
    return wanted;
}

BOOL WINAPI DeleteObject(HGDIOBJ h)
{
    Object* object = Lookup(h);
    // DCs are refused here because DeleteDC must also release the bitmap they hold.
    if (!object || std::holds_alternative<DcObject>(*object))
    {
        SetError(kErrorInvalidParameter);
        return FALSE;
    }
    if (IsStock(h))
        return TRUE;
    // The handle still finds the bitmap while deletion is pending, but SelectObject turns it down.
    if (BitmapObject* bitmap = std::get_if<BitmapObject>(object); bitmap && bitmap->selectedIn)
    {
        // Windows keeps a selected bitmap alive until it is deselected.
        bitmap->deletePending = true;
        return TRUE;
    }
    Erase(h);
    return TRUE;
}

int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv)
{
    Object* object = Lookup(h);
    if (!object)
    {
        SetError(kErrorInvalidHandle);
        return 0;
    }
    if (const BitmapObject* bitmap = std::get_if<BitmapObject>(object))
    {
        if (!pv)
            return sizeof(BITMAP);
        // A short buffer gets nothing for a bitmap, whereas a palette's count below may be written
        // in part.
        if (c < static_cast<int>(sizeof(BITMAP)))
            return 0;
        const Surface& s = bitmap->surface;
        // The row size reported is the word-padded one, so multiplied by the height it equals the
        // total of GetBitmapBits. The pixel pointer is null, as for any device bitmap.
        BITMAP info{0,        s.width,
                    s.height, WordStride(s.width, s.bitsPerPixel),
                    1,        static_cast<WORD>(s.bitsPerPixel),
                    nullptr};
        std::memcpy(pv, &info, sizeof info);
        return sizeof(BITMAP);
    }
    if (const PaletteObject* palette = std::get_if<PaletteObject>(object))
    {
        const auto count = static_cast<WORD>(palette->entries.size());
        if (!pv)
            return sizeof(WORD);
        // A negative size writes nothing and a size of 1 writes one byte; the return value is the
        // number of bytes written.
        const int written = std::clamp(c, 0, static_cast<int>(sizeof(WORD)));
        std::memcpy(pv, &count, static_cast<size_t>(written));
        return written;
    }
    return 0;
}

DWORD WINAPI GetObjectType(HGDIOBJ h)
{
    const Object* object = Lookup(h);
    if (!object)
    {
        SetError(kErrorInvalidHandle);
        return 0;
    }
    if (std::holds_alternative<BitmapObject>(*object))
        return OBJ_BITMAP;
    if (std::holds_alternative<PaletteObject>(*object))
        return OBJ_PAL;
    if (std::holds_alternative<BrushObject>(*object))
        return OBJ_BRUSH;
    // A DC is the one kind left at this point; std::get would throw for another.
    return std::get<DcObject>(*object).memory ? OBJ_MEMDC : OBJ_DC;
}

HGDIOBJ WINAPI GetStockObject(int i)
{
    // The order must follow the stock indexes from WHITE_BRUSH (0) to NULL_BRUSH (5), since the
    // index is used directly. The last entry is the hollow brush, with which FillRect succeeds
    // without drawing.
    static const HGDIOBJ brushes[] = {
        InsertStock(BrushObject{RGB(0xFF, 0xFF, 0xFF), false, true}),
        InsertStock(BrushObject{RGB(0xC0, 0xC0, 0xC0), false, true}),
        InsertStock(BrushObject{RGB(0x80, 0x80, 0x80), false, true}),
        InsertStock(BrushObject{RGB(0x40, 0x40, 0x40), false, true}),
        InsertStock(BrushObject{RGB(0, 0, 0), false, true}),
        InsertStock(BrushObject{0, true, true}),
    };
    if (i >= WHITE_BRUSH && i <= NULL_BRUSH)
        return brushes[i];
    if (i == DEFAULT_PALETTE)
        return DefaultPalette();
    return nullptr;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    // Drops the top byte, so a PALETTERGB value such as 0x02112233 is kept as plain 0x112233.
    return static_cast<HBRUSH>(Insert(BrushObject{color & 0xFFFFFF, false, false}));
}
