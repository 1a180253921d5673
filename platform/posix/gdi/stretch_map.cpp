// The pixel choice of COLORONCOLOR copies. Windows' rule, in closed form: growing, pixel d
// shows s = ceil((2d+1)n / 2m) - 1; shrinking, source pixel s lands on d = ceil((2s+1)m / 2n)
// - 1. A one-pixel-wide destination first drops the last source column.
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

std::vector<int> StretchMap(int destCount, int sourceCount, bool columns)
{
    std::vector<int> map(static_cast<size_t>(destCount), -1);
    const long long m = destCount;
    long long n = sourceCount;
    if (columns && m == 1 && n > 1)
        --n;
    if (m >= n)
    {
        for (long long d = 0; d < m; ++d)
            map[static_cast<size_t>(d)] = static_cast<int>(CeilDiv((2 * d + 1) * n, 2 * m) - 1);
        return map;
    }
    for (long long s = 0; s < n; ++s)
    {
        const auto d = static_cast<size_t>(CeilDiv((2 * s + 1) * m, 2 * n) - 1);
        if (columns || map[d] < 0)
            map[d] = static_cast<int>(s);
    }
    return map;
}

} // namespace posix::gdi
