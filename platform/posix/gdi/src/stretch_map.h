// Which source pixel each destination pixel of a stretched copy shows.
#pragma once

#include <vector>

namespace posix::gdi
{

// One axis of a copy: destCount destination pixels show a span of sourceCount source pixels,
// of which those with indexes [visibleFirst, visibleEnd) exist (lie on the source surface).
// mirrored: source index 0 is the span's highest coordinate.
struct StretchAxis
{
    int destCount = 0;
    int sourceCount = 0;
    int visibleFirst = 0;
    int visibleEnd = 0;
    bool columns = true; // false: rows
    bool mirrored = false;
};

// For destination pixels 0..destCount-1, the source index each one shows, or -1 for one that
// stays untouched. Enlarging repeats pixels; shrinking drops whole ones, keeping the last of
// each group of columns and the first of each group of rows, and where that one does not exist,
// the nearest of its group that does.
std::vector<int> StretchMap(const StretchAxis& axis);

} // namespace posix::gdi
