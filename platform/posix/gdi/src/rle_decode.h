// Run-length DIB data (BI_RLE8 / BI_RLE4) decoded into device surfaces.
#pragma once

#include "dib_info.h"
#include "objects.h"

#include <span>

namespace posix::gdi
{

// Decodes the stream into the surface, through a table of device values made once; every
// pixel decoded before the data ends is kept, and those it skips keep what the surface holds.
// The caller has checked the size with DecodableSize.
void DecodeRunLength(const DibInfo& info, std::span<const BYTE> bits, Surface& surface);

} // namespace posix::gdi
