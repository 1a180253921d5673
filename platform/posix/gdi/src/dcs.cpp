// Device contexts: memory DCs, selection, attributes, device caps and single pixels.
#include "dc_surface.h"
#include "objects.h"
#include "system_palette.h"
#include "gdi/window_dc.h"

#include <algorithm>
#include <utility>

namespace posix::gdi
{

// Turns DC handles into surfaces to read or draw on and keeps what each DC has selected. Pixel
// calls get a view, origin and clip from SurfaceOf, shift logical coordinates by the origin, test
// them against the clip and, after a write, report the change through PresentChange. Memory DCs
// take their pixels from the selected bitmap, other DCs from WindowSurface. Selection of an
// unshared bitmap is recorded both in the DC and in the bitmap's selectedIn, and SelectObject and
// DeleteDC must keep the two in step.
bool WindowSurface(const DcObject& dc, DcSurface& out, Access access);

bool SurfaceOf(const DcObject& dc, DcSurface& out, Access access)
{
    if (!dc.memory)
        return WindowSurface(dc, out, access);
    BitmapObject* bitmap = LookupAs<BitmapObject>(dc.bitmap);
    if (!bitmap)
        return false;
    // This must come before the view is taken: getting a private copy can change where the pixels
    // are, and an earlier view would still show the shared ones.
    if (access == Access::Write && !bitmap->surface.bits.TryMakeWritable())
    {
        SetError(kErrorNotEnoughMemory);
        return false;
    }
    // The const view leaves sharing as it is, so a read does not force a copy; for a write, the
    // step above has already made the pixels writable.
    out.view = ViewOf(std::as_const(bitmap->surface));
    // Lets a whole-surface blit share pixel storage instead of copying through the view.
    out.storage = &bitmap->surface.bits;
    out.origin = {0, 0};
    out.clip = {0, 0, bitmap->surface.width, bitmap->surface.height};
    // The window field needs no value here, because PresentChange stops at this flag before
    // looking at it.
    out.screen = false;
    return true;
}

int CompatibleDepth(HDC hdc)
{
    const DcObject* dc = LookupDc(hdc);
    if (dc && dc->memory)
    {
        // A memory DC makes bitmaps like the one it holds (1 bpp while it has its first).
        if (const BitmapObject* bitmap = LookupAs<BitmapObject>(dc->bitmap))
            return bitmap->surface.bitsPerPixel;
    }
    // Reached for a null or unknown handle, for DCs that are not memory DCs, and for a memory DC
    // whose bitmap is not found.
    return ScreenDepth();
}

void PresentChange(const DcSurface& surface, const RECT& changed)
{
    if (!surface.screen)
        return;
    const RECT rect{
        std::max(changed.left, surface.clip.left), std::max(changed.top, surface.clip.top),
        std::min(changed.right, surface.clip.right), std::min(changed.bottom, surface.clip.bottom)};
    // Callers may pass an empty or inverted rectangle, as FillRect does when its area misses the
    // clip; nothing is presented then.
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    if (surface.window)
        display::Current().PresentWindow(surface.window, rect);
    else
        display::Current().Present(rect);
}

} // namespace posix::gdi

using namespace posix::gdi;

namespace
{

// Sets the error itself, so callers only have to return their own failure value.
DcObject* DcOrError(HDC hdc)
{
    DcObject* dc = LookupDc(hdc);
    if (!dc)
        SetError(kErrorInvalidHandle);
    return dc;
}

bool InClip(const DcSurface& surface, int x, int y)
{
    // Right and bottom are exclusive: a clip of {0, 0, 1, 1} holds only the pixel (0, 0).
    return x >= surface.clip.left && x < surface.clip.right && y >= surface.clip.top &&
           y < surface.clip.bottom;
}

} // namespace

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    // The DC passed in is only checked; none of its attributes carry over to the new one.
    if (hdc && !LookupDc(hdc))
    {
        SetError(kErrorInvalidHandle);
        return nullptr;
    }
    DcObject dc;
    dc.memory = true;
    // No owner is recorded for the shared bitmap, so any number of new DCs can start with it.
    dc.bitmap = SharedMonoBitmap();
    dc.attributes.palette = DefaultPalette();
    dc.attributes.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    return static_cast<HDC>(Insert(std::move(dc)));
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    DcObject* dc = DcOrError(hdc);
    if (!dc)
        return FALSE;
    // The handle is saved first because dc is no longer valid after Erase. The release comes last,
    // so a bitmap with a pending deletion goes only when this DC no longer names it.
    const HBITMAP bitmap = dc->bitmap;
    Erase(hdc);
    ReleaseBitmapSelection(bitmap);
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    DcObject* dc = DcOrError(hdc);
    if (!dc)
        return nullptr;
    Object* object = Lookup(h);
    if (!object)
    {
        SetError(kErrorInvalidHandle);
        return nullptr;
    }
    if (BitmapObject* bitmap = std::get_if<BitmapObject>(object))
    {
        const auto handle = static_cast<HBITMAP>(h);
        // Only memory DCs take a bitmap. One marked for deletion is refused even by the DC that
        // still holds it.
        if (!dc->memory || bitmap->deletePending)
            return nullptr;
        // Without this early return, selecting the current bitmap again would fail the ownership
        // test below, as its selectedIn is already set.
        if (handle == dc->bitmap)
            return handle;
        // A bitmap lives in one DC at a time.
        if (!bitmap->shared && bitmap->selectedIn)
        {
            SetError(kErrorInvalidHandle);
            return nullptr;
        }
        const HBITMAP previous = dc->bitmap;
        dc->bitmap = handle;
        if (!bitmap->shared)
            bitmap->selectedIn = hdc;
        // Done after the DC has switched, since this may erase the previous bitmap. If its
        // deletion was pending, the handle returned no longer finds an object.
        ReleaseBitmapSelection(previous);
        return previous;
    }
    if (std::holds_alternative<BrushObject>(*object))
    {
        // Brushes have no owner field, so one brush can be in several DCs at once and replacing it
        // releases nothing.
        const HBRUSH previous = dc->attributes.brush;
        dc->attributes.brush = static_cast<HBRUSH>(h);
        return previous;
    }
    // Palettes go through SelectPalette.
    return nullptr;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type)
{
    const DcObject* dc = DcOrError(hdc);
    if (!dc)
        return nullptr;
    switch (type)
    {
    case OBJ_BITMAP:
        // A DC that is not a memory DC has no selected bitmap to report, so it answers with the
        // shared one.
        return dc->memory ? dc->bitmap : SharedMonoBitmap();
    case OBJ_PAL:
        // A palette can be deleted while a DC still names it; the default palette then stands in
        // for it.
        return Lookup(dc->attributes.palette) ? dc->attributes.palette : DefaultPalette();
    case OBJ_BRUSH:
        return dc->attributes.brush;
    default:
        return nullptr;
    }
}

int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    if (!DcOrError(hdc))
        return 0;
    // The answers describe the screen even for a memory DC whose bitmap has another depth.
    const int depth = ScreenDepth();
    const bool palette = depth <= 8;
    constexpr int kRasterCaps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP |
                                RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT | RC_FLOODFILL |
                                RC_STRETCHDIB | RC_DEVBITS;
    constexpr int kScreenDpi = 96;
    switch (index)
    {
    case HORZRES:
        return Screen().width;
    case VERTRES:
        return Screen().height;
    case BITSPIXEL:
        return depth;
    case PLANES:
        return 1;
    case RASTERCAPS:
        return kRasterCaps | (palette ? RC_PALETTE : 0);
    case SIZEPALETTE:
        // One entry for each value a pixel can have: 1 << 8 = 256 at 8 bpp.
        return palette ? 1 << depth : 0;
    case NUMCOLORS:
        // Palette devices report their static colours; true colour has no limit (-1).
        return palette ? std::min(1 << depth, kReservedColors) : -1;
    case NUMRESERVED:
        return palette ? std::min(1 << depth, kReservedColors) : kReservedColors;
    case COLORRES:
        return palette ? 18 : 24; // a palette device's DAC has 6 bits per channel
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kScreenDpi;
    default:
        return 0;
    }
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    DcObject* dc = DcOrError(hdc);
    if (!dc)
        return CLR_INVALID;
    // The colour is stored as given and the old one returned, so a caller can restore it later. A
    // blit from a monochrome source shows its 0 pixels in this colour.
    return std::exchange(dc->attributes.textColor, color);
}

COLORREF WINAPI GetTextColor(HDC hdc)
{
    const DcObject* dc = DcOrError(hdc);
    return dc ? dc->attributes.textColor : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    DcObject* dc = DcOrError(hdc);
    if (!dc)
        return CLR_INVALID;
    // Besides colouring the 1 pixels of a monochrome source, this colour on a source DC decides
    // which pixels become 1 in a monochrome destination.
    return std::exchange(dc->attributes.bkColor, color);
}

COLORREF WINAPI GetBkColor(HDC hdc)
{
    const DcObject* dc = DcOrError(hdc);
    return dc ? dc->attributes.bkColor : CLR_INVALID;
}

int WINAPI SetStretchBltMode(HDC hdc, int mode)
{
    DcObject* dc = DcOrError(hdc);
    // Valid modes start at 1, so a returned 0 cannot be mistaken for a previous mode.
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return std::exchange(dc->attributes.stretchMode, mode);
}

int WINAPI GetStretchBltMode(HDC hdc)
{
    const DcObject* dc = DcOrError(hdc);
    return dc ? dc->attributes.stretchMode : 0;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    const DcObject* dc = DcOrError(hdc);
    DcSurface surface;
    // Read access leaves pixels shared with another bitmap as they are.
    if (!dc || !SurfaceOf(*dc, surface, Access::Read))
        return CLR_INVALID;
    const int vx = x + surface.origin.x;
    const int vy = y + surface.origin.y;
    if (!InClip(surface, vx, vy))
        return CLR_INVALID;
    return ReadColor(surface.view, vx, vy);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    const DcObject* dc = DcOrError(hdc);
    DcSurface surface;
    // The default access is for writing, so shared pixels are copied even if the point then falls
    // outside the clip.
    if (!dc || !SurfaceOf(*dc, surface))
        return CLR_INVALID;
    const int vx = x + surface.origin.x;
    const int vy = y + surface.origin.y;
    if (!InClip(surface, vx, vy))
        return CLR_INVALID;
    const std::uint32_t raw = EncodeColor(surface.view, color);
    WriteRaw(surface.view, vx, vy, raw);
    PresentChange(surface, {vx, vy, vx + 1, vy + 1});
    // Returns the colour the surface can hold, which may differ from the one asked for.
    return DecodeColor(surface.view, raw);
}

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color)
{
    const DcObject* dc = DcOrError(hdc);
    if (!dc)
        return CLR_INVALID;
    DcSurface surface;
    if (!SurfaceOf(*dc, surface, Access::Read))
    {
        // A window that is not showing still has the screen's format.
        posix::display::Framebuffer& screen = Screen();
        // Only the format and palette of this view matter, because the colour is converted without
        // touching a pixel.
        surface.view = {screen.bits.Writable(), screen.width,  screen.height,
                        screen.bitsPerPixel,    screen.stride, PaletteFor(screen.bitsPerPixel)};
    }
    // Encoding and decoding again gives the nearest colour the format can show; at 1 bpp the
    // answer is one of two.
    return DecodeColor(surface.view, EncodeColor(surface.view, color));
}
