/*
 * Folds UTF-16 units to lower case by fixed offsets within code ranges, independent of locale, and
 * orders two counted strings by the folded values.
 */
#include "case_fold.h"

namespace posix::kernel
{

WCHAR FoldCase(WCHAR c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<WCHAR>(c + 0x20);
    if (c >= 0x100 && c <= 0x17F)
    {
        // Pairs upper/lower, even/odd except in 0x139..0x148 and 0x179..0x17E (odd/even).
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130)
            return u'i';
        if (c == 0x178)
            return 0xFF;
        // Of these only 0x138 needs the early return: it is even, so the last rule would turn it
        // into 0x139.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        if (oddUpper)
            return (c & 1) ? static_cast<WCHAR>(c + 1) : c;
        return (c & 1) ? c : static_cast<WCHAR>(c + 1);
    }
    if ((c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return static_cast<WCHAR>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<WCHAR>(c + 0x50);
    if (c >= 0xFF21 && c <= 0xFF3A)
        return static_cast<WCHAR>(c + 0x20);
    return c;
}

int CompareFolded(const WCHAR* a, std::size_t aLength, const WCHAR* b, std::size_t bLength)
{
    for (std::size_t i = 0; i < aLength && i < bLength; ++i)
    {
        const WCHAR fa = FoldCase(a[i]);
        const WCHAR fb = FoldCase(b[i]);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    // The shared part matched, so length decides: "ab" against "ABC" gives -1, and two empty
    // strings give 0.
    if (aLength == bLength)
        return 0;
    return aLength < bLength ? -1 : 1;
}

} // namespace posix::kernel
