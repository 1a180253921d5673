// Pixels of a row in one format to a row in another, a piece at a time through a converter.
#pragma once

#include "display/pixel_colors.h"
#include "display/pixel_rows.h"

namespace posix::display
{

// count pixels from column sx of in to column dx of out. in and out do not overlap.
void TransferRow(const RowOps& from, const std::uint8_t* in, int sx, const RowConverter& convert,
                 const RowOps& to, std::uint8_t* out, int dx, int count);

// The same for the source columns columns[0 .. count).
void TransferColumns(const RowOps& from, const std::uint8_t* in, const int* columns,
                     const RowConverter& convert, const RowOps& to, std::uint8_t* out, int dx,
                     int count);

} // namespace posix::display
