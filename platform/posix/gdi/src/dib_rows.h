// Uncompressed DIB rows into device surfaces, a row at a time through the row operations of
// the two formats.
#pragma once

#include "dib_info.h"
#include "objects.h"

#include "display/pixel_colors.h"

#include <span>

namespace posix::gdi
{

// What the raw values of a DIB's pixels show: its colour table, or its masks (the unused
// byte of 32-bit BI_RGB pixels kept).
display::ColorCodec DibCodec(const DibInfo& info);

// Whether lines rows from scan line first may be stored; false (error set) when the DIB is too
// large, the range is not one of its rows or the bits do not hold them.
bool DibRowsReadable(const DibInfo& info, std::span<const BYTE> bits, int first, int lines);

// Stores lines rows from scan line first (counted from the bottom for bottom-up DIBs) into the
// surface, colours matched to its format; after DibRowsReadable.
void StoreDibRows(Surface& surface, const DibInfo& info, std::span<const BYTE> bits, int first,
                  int lines);

} // namespace posix::gdi
