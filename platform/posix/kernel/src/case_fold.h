// Case folding for the kernel's case-insensitive comparisons (lstrcmpiW, profile names).
#pragma once

#include "windef.h"

namespace posix::kernel
{

// The lower-case form of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic
// and full-width Latin letters. Other units are returned unchanged.
WCHAR FoldCase(WCHAR c);

// -1, 0 or 1 comparing a and b unit by unit after folding.
int CompareFolded(const WCHAR* a, std::size_t aLength, const WCHAR* b, std::size_t bLength);

} // namespace posix::kernel
