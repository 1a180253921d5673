// Rectangle helpers.
#include "windows.h"

#include <algorithm>

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    if (lprc == nullptr)
        return FALSE;
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy)
{
    if (lprc == nullptr)
        return FALSE;
    // The four sums are computed before SetRect writes, so updating the rectangle in place is
    // sound.
    return SetRect(lprc, lprc->left + dx, lprc->top + dy, lprc->right + dx, lprc->bottom + dy);
}

// Null counts as empty, as does a zero or negative width or height.
BOOL WINAPI IsRectEmpty(const RECT* lprc)
{
    return lprc == nullptr || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (lprcDst == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    // Built in a local, so the destination may be one of the sources. (0, 0, 10, 10) and (5, 5,
    // 20, 20) give (5, 5, 10, 10); rectangles that only share an edge give an empty result.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r))
    {
        *lprcDst = RECT{};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b)
{
    if (lprcDst == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    // An empty rectangle adds nothing, so an all-zero one does not stretch the union to the
    // origin.
    const bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
    if (emptyA && emptyB)
    {
        *lprcDst = RECT{};
        return FALSE;
    }
    if (emptyA || emptyB)
    {
        *lprcDst = emptyA ? *b : *a;
        return TRUE;
    }
    *lprcDst = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                    std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b)
{
    return a != nullptr && b != nullptr && a->left == b->left && a->top == b->top &&
                   a->right == b->right && a->bottom == b->bottom
               ? TRUE
               : FALSE;
}

// Right and bottom are outside: a rectangle from 0 to 10 holds 9 but not 10, so neighbours sharing
// an edge never both claim a point.
BOOL WINAPI PtInRect(const RECT* lprc, POINT pt)
{
    return lprc != nullptr && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top &&
                   pt.y < lprc->bottom
               ? TRUE
               : FALSE;
}
