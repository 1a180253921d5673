// The pixel choice of COLORONCOLOR copies, as measured on a Win32 implementation tested against
// Windows. Over the whole span, in closed form: growing, pixel d shows s = ceil((2d+1)n / 2m)
// - 1; shrinking, source pixel s lands on d = ceil((2s+1)m / 2n) - 1. A one-pixel-wide
// destination first drops the span's column of the highest coordinate. The part of the span
// past the source surface is never shown.
#include "stretch_map.h"

#include <cstddef>

namespace posix::gdi
{
namespace
{

long long CeilDiv(long long a, long long b)
{
    return (a + b - 1) / b;
}

} // namespace

std::vector<int> StretchMap(const StretchAxis& axis)
{
    std::vector<int> map(static_cast<size_t>(axis.destCount), -1);
    const long long m = axis.destCount;
    long long n = axis.sourceCount;
    long long first = 0; // the first source index taken
    if (axis.columns && m == 1 && n > 1)
    {
        --n;
        if (axis.mirrored)
            first = 1;
    }
    const auto visible = [&](long long s) { return s >= axis.visibleFirst && s < axis.visibleEnd; };
    if (m >= n)
    {
        for (long long d = 0; d < m; ++d)
        {
            const long long s = first + CeilDiv((2 * d + 1) * n, 2 * m) - 1;
            if (visible(s))
                map[static_cast<size_t>(d)] = static_cast<int>(s);
        }
        return map;
    }
    for (long long k = 0; k < n; ++k)
    {
        const long long s = first + k;
        const auto d = static_cast<size_t>(CeilDiv((2 * k + 1) * m, 2 * n) - 1);
        if (visible(s) && (axis.columns || map[d] < 0))
            map[d] = static_cast<int>(s);
    }
    return map;
}

} // namespace posix::gdi
