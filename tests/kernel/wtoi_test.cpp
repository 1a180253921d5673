/*
 * Runs one table of strings through _wtoi, _wtol and _ttoi and compares the numbers, and for _wtoi
 * also errno. The table covers leading space, signs, digits of several scripts and values on both
 * sides of the int limits.
 */
#include <windows.h>
#include <tchar.h>

#include "kernel/utf.h"

#include <cerrno>
#include <climits>
#include <gtest/gtest.h>

namespace
{

struct WtoiCase
{
    const char16_t* input;
    int expected;
    // True when the number is out of range and errno must be ERANGE; the result alone cannot tell
    // 2147483647 from 2147483648, as both give INT_MAX.
    bool saturates;
};

const WtoiCase kCases[] = {
    {u" 250x", 250, false},
    {u"-5", -5, false},
    {u"abc", 0, false},
    {u"+7", 7, false},
    {u"  \t12", 12, false},
    {u"99999999999", INT_MAX, true},
    {u"-99999999999", INT_MIN, true},
    {u"2147483647", INT_MAX, false},
    {u"2147483648", INT_MAX, true},
    {u"-2147483648", INT_MIN, false},
    {u"-2147483649", INT_MIN, true},
    {u"4294967296", INT_MAX, true},
    {u"123456789012345678901234567890", INT_MAX, true},
    {u"", 0, false},
    {u"-", 0, false},
    {u"+", 0, false},
    {u"- 5", 0, false},
    {u"--5", 0, false},
    {u"0x1A", 0, false},
    {u"12 34", 12, false},
    {u"\n\r\v\f3", 3, false},
    {u"\u00A05", 5, false},
    {u"\u30006", 6, false},
    {u"\u20038", 8, false},
    {u"\uFF11\uFF12", 12, false},
    {u"\u0663", 3, false},
    {u"-\u0967\u0966", -10, false}, // Devanagari
    {u"1\uFF12\u06F3", 123, false},
    {u"007", 7, false},
    {u"\u20285", 0, false}, // a line separator is not a space
};

TEST(Wtoi, ConvertsAsTheRuntimeDoes)
{
    for (const WtoiCase& c : kCases)
    {
        errno = 0;
        EXPECT_EQ(_wtoi(c.input), c.expected) << posix::ToUtf8(c.input);
        EXPECT_EQ(errno, c.saturates ? ERANGE : 0) << posix::ToUtf8(c.input);
        errno = 0;
        EXPECT_EQ(_wtol(c.input), c.expected) << posix::ToUtf8(c.input);
        EXPECT_EQ(_ttoi(c.input), c.expected);
    }
}

} // namespace
