// BI_RLE8 / BI_RLE4 encoding of palette indexes.
#pragma once

#include "windef.h"

#include <vector>

namespace posix::gdi
{

// Encodes rows of indexes (line 0 is the bottom row) as a run-length stream: encoded runs for
// repeated pixels, absolute runs for the rest, end of line after each row but the last, end
// of bitmap at the end.
std::vector<BYTE> EncodeRunLength(const std::vector<std::vector<BYTE>>& lines, bool fourBits);

} // namespace posix::gdi
