// The test interface's pixel read-back.
#include "dc_surface.h"
#include "test_gdi.h"

namespace posixtest
{

// Copies the clipped part of a DC's surface row by row from the top, so the pixel at (x, y) within
// the clip is entry y * width + x; without a DC or surface the result stays empty.
GdiPixels ReadDcPixels(HDC hdc)
{
    using namespace posix::gdi;
    GdiPixels result;
    const DcObject* dc = LookupDc(hdc);
    DcSurface surface;
    if (!dc || !SurfaceOf(*dc, surface, Access::Read))
        return result;
    result.width = surface.clip.right - surface.clip.left;
    result.height = surface.clip.bottom - surface.clip.top;
    for (int y = surface.clip.top; y < surface.clip.bottom; ++y)
        for (int x = surface.clip.left; x < surface.clip.right; ++x)
            result.pixels.push_back(ReadColor(surface.view, x, y));
    return result;
}

} // namespace posixtest
