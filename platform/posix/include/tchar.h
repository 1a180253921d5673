// Generic-text routines for UTF-16 strings (WCHAR), the subset the program and framework use.
// The case-insensitive compare folds ASCII letters only, as the C runtime does in the "C"
// locale.
#pragma once

#include "windef.h"
#include "winbase.h"

#include <cstddef>

inline std::size_t _tcslen(const WCHAR* s)
{
    std::size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

inline WCHAR* _tcscpy(WCHAR* dest, const WCHAR* src)
{
    WCHAR* d = dest;
    while ((*d++ = *src++) != 0)
    {
    }
    return dest;
}

// Like strncpy: pads with NULs up to count and does not terminate a source of count or more.
inline WCHAR* _tcsncpy(WCHAR* dest, const WCHAR* src, std::size_t count)
{
    std::size_t i = 0;
    for (; i < count && src[i] != 0; ++i)
        dest[i] = src[i];
    for (; i < count; ++i)
        dest[i] = 0;
    return dest;
}

inline WCHAR* _tcscat(WCHAR* dest, const WCHAR* src)
{
    _tcscpy(dest + _tcslen(dest), src);
    return dest;
}

// The terminator counts as part of the string, as in strchr.
inline const WCHAR* _tcschr(const WCHAR* s, WCHAR c)
{
    for (;; ++s)
    {
        if (*s == c)
            return s;
        if (*s == 0)
            return nullptr;
    }
}

inline WCHAR* _tcschr(WCHAR* s, WCHAR c)
{
    return const_cast<WCHAR*>(_tcschr(static_cast<const WCHAR*>(s), c));
}

inline const WCHAR* _tcsrchr(const WCHAR* s, WCHAR c)
{
    const WCHAR* found = nullptr;
    for (;; ++s)
    {
        if (*s == c)
            found = s;
        if (*s == 0)
            return found;
    }
}

inline WCHAR* _tcsrchr(WCHAR* s, WCHAR c)
{
    return const_cast<WCHAR*>(_tcsrchr(static_cast<const WCHAR*>(s), c));
}

inline int _tcscmp(const WCHAR* a, const WCHAR* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

inline int _tcsicmp(const WCHAR* a, const WCHAR* b)
{
    const auto lower = [](WCHAR c) -> int { return c >= u'A' && c <= u'Z' ? c + 0x20 : c; };
    while (*a != 0 && lower(*a) == lower(*b))
    {
        ++a;
        ++b;
    }
    return lower(*a) - lower(*b);
}

inline int _ttoi(const WCHAR* s)
{
    return _wtoi(s);
}
