// Device bitmaps made from DIBs, for CreateDIBitmap and LoadBitmapW.
#pragma once

#include "dib_info.h"
#include "objects.h"

namespace posix::gdi
{

// A bitmap compatible with hdc (null: the screen) of the DIB's size, with its pixels;
// null (error set) when the DIB cannot be decoded.
HBITMAP BitmapFromDib(HDC hdc, const DibInfo& info, std::span<const BYTE> bits);

} // namespace posix::gdi
