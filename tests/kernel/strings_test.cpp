/*
 * Checks the text routines: UTF-8 to UTF-16 conversion and back, the Win32 code page calls built
 * around the same encodings, comparison without regard to case, and the _tcs string functions. The
 * conversion tests cover both well-formed text and input that must be replaced or refused, along
 * with the counts and last errors that callers use to size their buffers.
 */
#include <windows.h>
#include <tchar.h>

#include "kernel/utf.h"

#include <gtest/gtest.h>

namespace
{

TEST(Utf, RoundTripsAndReplacesIllFormedInput)
{
    // Covers UTF-8 sequences of one to four bytes; the last character is a surrogate pair in
    // UTF-16 and must become one four-byte sequence, not two of three bytes.
    const std::u16string text = u"caf\u00E9 \u20AC \U0001F600";
    EXPECT_EQ(posix::ToUtf8(text), "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(posix::FromUtf8(posix::ToUtf8(text)), text);

    struct Case
    {
        std::string utf8;
        std::u16string utf16;
    };
    // The number of replacement characters matters as well as their presence. The two bytes C0 AF
    // give two, because neither can start a character, while a three-byte form that is overlong or
    // encodes a surrogate gives one for the whole sequence.
    const Case bad[] = {
        {"a\x80z", u"a\uFFFDz"},         // stray continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},   // overlong lead bytes are never valid
        {"\xE0\x80\xAF", u"\uFFFD"},     // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD"},     // encoded surrogate
        {"\xE2\x82", u"\uFFFD"},         // cut short at the end
        {"\xE2\x82z", u"\uFFFDz"},       // cut short by an ASCII byte
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // beyond U+10FFFF
    };
    for (const Case& c : bad)
        EXPECT_EQ(posix::FromUtf8(c.utf8), c.utf16) << c.utf8.size();
    EXPECT_EQ(posix::ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(posix::ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(CodePages, ConvertUtf8WithSizingCallsAndTerminators)
{
    const char* narrow = "caf\xC3\xA9";
    for (const UINT codePage : {CP_UTF8, CP_ACP})
    {
        // A length of -1 means the input ends at its zero, which is then counted: four characters
        // and the terminator make 5.
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, narrow, -1, nullptr, 0), 5);
        WCHAR wide[5];
        ASSERT_EQ(MultiByteToWideChar(codePage, 0, narrow, -1, wide, 5), 5);
        EXPECT_EQ(std::u16string(wide), u"caf\u00E9");
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, narrow, -1, wide, 4), 0);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

        // With an explicit length no terminator is counted, so the 5 here is three ASCII bytes and
        // two for the accented letter.
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, u"caf\u00E9", 4, nullptr, 0, nullptr, nullptr),
                  5);
        char back[6] = {};
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, u"caf\u00E9", -1, back, 6, nullptr, nullptr), 6);
        EXPECT_STREQ(back, narrow);
    }
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // Without the strict flag the bad byte is replaced instead of refused, so the same input gives
    // two characters.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, nullptr, 0), 2);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The case folding that names in settings files and window classes rely on.
TEST(Lstr, CompareIgnoringCaseBeyondAscii)
{
    EXPECT_EQ(lstrcmpiW(u"Stra\u00DFE", u"STRA\u00DFe"), 0);
    EXPECT_EQ(lstrcmpiW(u"\u00C9t\u00C9", u"\u00E9t\u00E9"), 0);
    EXPECT_EQ(lstrcmpiW(u"\u0416\u0401", u"\u0436\u0451"), 0); // Cyrillic
    EXPECT_EQ(lstrcmpiW(u"\u0100\u0141\u0179\u0178", u"\u0101\u0142\u017A\u00FF"), 0);
    EXPECT_EQ(lstrcmpiW(u"\uFF21\u03A3", u"\uFF41\u03C3"), 0); // full-width, Greek
    EXPECT_GT(lstrcmpiW(u"b", u"A"), 0);
}

TEST(Tchar, StringRoutines)
{
    WCHAR buffer[16];
    _tcscpy(buffer, u"C:\\dir\\file");
    EXPECT_EQ(_tcslen(buffer), 11u);
    EXPECT_EQ(_tcsrchr(buffer, u'\\'), buffer + 6);
    EXPECT_EQ(_tcschr(buffer, u'\\'), buffer + 2);
    EXPECT_EQ(_tcschr(buffer, u'#'), nullptr);
    EXPECT_EQ(_tcschr(buffer, u'\0'), buffer + 11);
    const WCHAR* constant = u"a/b/c";
    EXPECT_EQ(_tcsrchr(constant, u'/'), constant + 3);
    EXPECT_EQ(_tcsrchr(constant, u'x'), nullptr);
    _tcscat(buffer, u"!");
    EXPECT_EQ(_tcscmp(buffer, u"C:\\dir\\file!"), 0);
    EXPECT_LT(_tcscmp(u"a", u"b"), 0);
    EXPECT_EQ(_tcsicmp(u"Hello", u"hELLO"), 0);
    EXPECT_NE(_tcsicmp(u"\u00C9", u"\u00E9"), 0); // ASCII only, as in the C locale
    WCHAR padded[6];
    // The count is 5, so the two letters are followed by zeros in cells 2 to 4. Cell 5 is not
    // written and holds no defined value.
    _tcsncpy(padded, u"ab", 5);
    EXPECT_EQ(padded[1], u'b');
    EXPECT_EQ(padded[4], 0);
}

} // namespace
