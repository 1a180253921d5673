// The C runtime's wide string-to-integer conversions: leading Unicode white space, an optional
// sign, then decimal digits of any script up to the first other character; results beyond the
// 32-bit range saturate and set errno to ERANGE.
#include "winbase.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace
{

// First code unit (digit zero) of each run of ten decimal digits in the Basic Multilingual
// Plane (general category Nd).
constexpr std::array<char16_t, 37> kDigitZeros = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
    0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0,
    0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
    0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10,
};

int DigitValue(WCHAR c)
{
    for (const char16_t zero : kDigitZeros)
    {
        if (c >= zero && c < zero + 10)
            return c - zero;
    }
    return -1;
}

bool IsSpace(WCHAR c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::int32_t ParseSaturated(const WCHAR* str)
{
    if (str == nullptr)
        return 0;
    while (IsSpace(*str))
        ++str;
    bool negative = false;
    if (*str == u'-' || *str == u'+')
    {
        negative = *str == u'-';
        ++str;
    }
    // Accumulate as a magnitude capped just past the range, so long inputs cannot overflow.
    constexpr std::int64_t kCap = static_cast<std::int64_t>(INT32_MAX) + 2;
    std::int64_t magnitude = 0;
    for (int digit = DigitValue(*str); digit >= 0; digit = DigitValue(*++str))
        magnitude = std::min(magnitude * 10 + digit, kCap);
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX)
    {
        errno = ERANGE;
        return INT32_MAX;
    }
    if (value < INT32_MIN)
    {
        errno = ERANGE;
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

int _wtoi(const WCHAR* str)
{
    return ParseSaturated(str);
}

long _wtol(const WCHAR* str)
{
    return ParseSaturated(str);
}
