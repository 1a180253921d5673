// LoadBitmapW: an RT_BITMAP resource (a packed DIB) as a bitmap compatible with the screen.
#include "kernel/resources.h"
#include "dc_surface.h"
#include "dib_bitmaps.h"

using namespace posix::gdi;

HBITMAP WINAPI LoadBitmapW(HINSTANCE, LPCWSTR lpBitmapName)
{
    constexpr WORD kBitmapType = 2;           // RT_BITMAP
    constexpr DWORD kResourceNotFound = 1814; // ERROR_RESOURCE_NAME_NOT_FOUND
    const auto value = reinterpret_cast<std::uintptr_t>(lpBitmapName);
    // Only numeric ids name our resources.
    const posix::res::Resource* resource =
        value != 0 && value <= 0xFFFF ? posix::res::Find(kBitmapType, static_cast<WORD>(value))
                                      : nullptr;
    if (!resource)
    {
        SetError(kResourceNotFound);
        return nullptr;
    }
    DibInfo info;
    if (!ParseDibInfo(resource->data, info))
        return nullptr;
    // On a 32-bit display the picture made at build time is the bitmap as decoding would make
    // it: its pixels are used where they are, nothing is decoded or copied.
    constexpr int kMadeDepth = 32;
    if (!resource->pixels32.empty() && CompatibleDepth(nullptr) == kMadeDepth)
        if (const HBITMAP bitmap =
                NewBitmapOver(info.width, info.height, kMadeDepth, resource->pixels32))
            return bitmap;
    const auto bits = resource->data.subspan(info.infoBytes);
    return BitmapFromDib(nullptr, info, bits);
}
