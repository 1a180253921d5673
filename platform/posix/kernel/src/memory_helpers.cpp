/*
 * Scales an int by a fraction, with a 64-bit product so that the multiplication cannot overflow.
 */
#include "winbase.h"

#include <cstdint>

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    std::int64_t product = static_cast<std::int64_t>(nNumber) * nNumerator;
    std::int64_t divisor = nDenominator;
    if (divisor < 0)
    {
        product = -product;
        divisor = -divisor;
    }
    // Half the divisor is added to the magnitude, so ties round away from zero: 5 * 1 / 2 gives (5
    // + 1) / 2 = 3, and -5 gives -3.
    const std::int64_t half = divisor / 2;
    const std::int64_t result =
        product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
    if (result > INT32_MAX || result < INT32_MIN)
        return -1;
    return static_cast<int>(result);
}
