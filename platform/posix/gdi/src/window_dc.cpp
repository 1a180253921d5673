// Window and screen DCs: a window DC draws into its top-level window's surface, inside the
// client area; the screen DC into the display's screen image, when it keeps one. Both present
// what they change.
#include "gdi/window_dc.h"
#include "dc_surface.h"
#include "objects.h"
#include "system_palette.h"

#include <algorithm>
#include <span>

namespace posix::gdi
{

// Turns a window or screen DC into a view of pixels with an origin and a clip, and creates, lists
// and releases such DCs. Each window DC carries its own WindowPlace, set at creation and replaced
// through SetWindowPlace. WindowSurface relies on that stored place for visibility, client area
// and top-level window, so a place that is out of date misplaces the drawing.
bool WindowSurface(const DcObject& dc, DcSurface& out, Access access)
{
    display::Framebuffer* image = &Screen();
    RECT area{0, 0, image->width, image->height};
    RECT placed = area; // where the image lies on the screen
    HWND top = nullptr;
    if (dc.hwnd)
    {
        if (!dc.place.live || !dc.place.showing)
            return false;
        area = dc.place.client;
        top = dc.place.topLevel;
        image = display::Current().WindowPixels(top, &placed);
    }
    if (image == nullptr || image->bits.empty())
        return false;
    // Must come before Readable: the view's pointer is taken from the bits as they stand after
    // this step.
    if (access == Access::Write && !image->bits.TryMakeWritable())
    {
        SetError(kErrorNotEnoughMemory);
        return false;
    }
    const std::span<const std::uint8_t> bits = image->bits.Readable();
    // Writable in type only when reading (see Access).
    out.view = {{const_cast<std::uint8_t*>(bits.data()), bits.size()},
                image->width,
                image->height,
                image->bitsPerPixel,
                image->stride,
                PaletteFor(image->bitsPerPixel)};
    // Both rectangles are in screen coordinates, so the difference is in image coordinates: a
    // client area at left 110 in an image placed at 100 gets origin x 10. The origin may be
    // negative and stays so; only the clip is cut to the image.
    out.origin = {area.left - placed.left, area.top - placed.top};
    out.clip = {std::max(out.origin.x, 0), std::max(out.origin.y, 0),
                std::min<LONG>(area.right - placed.left, image->width),
                std::min<LONG>(area.bottom - placed.top, image->height)};
    out.screen = true;
    out.window = top;
    out.storage = &image->bits;
    // An empty clip gives false even though out is filled in by now, so callers must go by the
    // result.
    return out.clip.left < out.clip.right && out.clip.top < out.clip.bottom;
}

HDC CreateWindowDC(HWND hwnd, const WindowPlace& place)
{
    if (hwnd && !place.live)
    {
        SetError(kErrorInvalidHandle);
        return nullptr;
    }
    DcObject dc;
    dc.hwnd = hwnd;
    dc.place = place;
    dc.attributes.palette = DefaultPalette();
    dc.attributes.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    return static_cast<HDC>(Insert(std::move(dc)));
}

bool ReleaseWindowDC(HDC hdc)
{
    const DcObject* dc = LookupDc(hdc);
    if (!dc || dc->memory)
        return false;
    Erase(hdc);
    return true;
}

std::vector<std::pair<HDC, HWND>> WindowDcs()
{
    std::vector<std::pair<HDC, HWND>> dcs;
    ForEachObject(
        [&](HGDIOBJ handle, const Object& object)
        {
            const DcObject* dc = std::get_if<DcObject>(&object);
            if (dc && !dc->memory && dc->hwnd)
                dcs.emplace_back(static_cast<HDC>(handle), dc->hwnd);
        });
    return dcs;
}

bool SetWindowPlace(HDC hdc, const WindowPlace& place)
{
    DcObject* dc = LookupDc(hdc);
    // The screen DC has no hwnd and takes its area from the screen image, so it has no place to
    // replace.
    if (!dc || dc->memory || !dc->hwnd)
        return false;
    dc->place = place;
    return true;
}

} // namespace posix::gdi
