// Window and screen DCs: they draw into the display's screen image, inside the window's
// client area and the screen, and present what they change.
#include "window_dc.h"
#include "dc_surface.h"
#include "objects.h"
#include "system_palette.h"
#include "user/window_state.h"

#include <algorithm>

namespace posix::gdi
{

// Gives window and screen DCs the display's one screen image as their surface, and creates and
// releases such DCs. A DC stores its hwnd but no position: WindowSurface asks for visibility and
// client rectangle on each call, so a moved window needs no update of its DCs.
bool WindowSurface(const DcObject& dc, DcSurface& out)
{
    display::Framebuffer& screen = Screen();
    RECT area{0, 0, screen.width, screen.height};
    if (dc.hwnd && (!user::IsWindowShowing(dc.hwnd) || !user::GetClientScreenRect(dc.hwnd, &area)))
        return false;
    out.view = {screen.bits,         screen.width,  screen.height,
                screen.bitsPerPixel, screen.stride, PaletteFor(screen.bitsPerPixel)};
    out.origin = {area.left, area.top};
    // The origin keeps its sign while the clip is cut: a client area from x = -20 to 300 on a
    // screen 200 wide has origin -20 and clip 0 to 200.
    out.clip = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, screen.width),
                std::min(area.bottom, screen.height)};
    out.screen = true;
    return out.clip.left < out.clip.right && out.clip.top < out.clip.bottom;
}

HDC CreateWindowDC(HWND hwnd)
{
    RECT area{};
    // The rectangle itself is not used; the call only tests that the handle has a client area.
    if (hwnd && !user::GetClientScreenRect(hwnd, &area))
    {
        SetError(kErrorInvalidHandle);
        return nullptr;
    }
    DcObject dc;
    dc.hwnd = hwnd;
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

} // namespace posix::gdi
