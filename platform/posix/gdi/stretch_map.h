// Which source pixel each destination pixel of a stretched copy shows.
#pragma once

#include <vector>

namespace posix::gdi
{

// For destination pixels 0..destCount-1 along one axis, the source pixel 0..sourceCount-1
// each one shows. Enlarging repeats pixels; shrinking drops whole ones, keeping the last of
// each group of columns and the first of each group of rows.
std::vector<int> StretchMap(int destCount, int sourceCount, bool columns);

} // namespace posix::gdi
