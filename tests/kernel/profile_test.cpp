/*
 * Checks how settings files are searched and listed through GetPrivateProfileStringW and
 * GetPrivateProfileIntW. A test writes bytes to a file in its temporary folder, passes the full
 * path to the call, and compares the returned count or number, the characters written and, in some
 * tests, the last error. Single values come from tables of cases, while key and section lists go
 * through ExpectList. Both the Lookup loop and ExpectList fill their buffers with # first, so a
 * write past the end shows.
 */
#include <windows.h>

#include "fixtures.h"
#include "temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace
{

// GoogleTest builds a new fixture for each test, so two tests can both write main.ini without
// sharing a folder.
class Profile : public ::testing::Test
{
protected:
    // The unnamed stream is destroyed at the end of its statement, which closes the file before
    // the path is returned. The view carries its length, so zero bytes in UTF-16 text are written
    // too.
    std::u16string Write(const std::string& name, std::string_view bytes)
    {
        std::ofstream(m_dir.Path(name), std::ios::binary) << bytes;
        return m_dir.Wide(name);
    }

    TempDir m_dir;
};

struct Lookup
{
    const char16_t* section;
    const char16_t* key;
    const char16_t* fallback;
    // Room in characters, terminator included, while result leaves it out: a 20-character value
    // needs 21, and with 20 it is cut to 19.
    DWORD size;
    DWORD result;
    std::u16string text; // the first `result` characters written
};

TEST_F(Profile, LooksUpValuesAsWin32Does)
{
    const std::u16string file = Write("main.ini", fixtures::ProfileMain());
    // A default is not returned exactly as given: trailing spaces go but leading ones stay, so "
    // d  " gives three characters, and a pair of quotes around it is removed. A key with an empty
    // value gives an empty string, not the default.
    const Lookup cases[] = {
        {u"Main", u"long", u"d", 16, 15, u"ABCDEFGHIJKLMNO"},
        {u"Main", u"long", u"d", 20, 19, u"ABCDEFGHIJKLMNOPQRS"},
        {u"Main", u"long", u"d", 21, 20, u"ABCDEFGHIJKLMNOPQRST"},
        {u"Main", u"long", u"d", 2, 1, u"A"},
        {u"Main", u"long", u"d", 1, 0, u""},
        {u"Main", u"nokey", u"DEFAULTVALUE", 4, 3, u"DEF"},
        {u"Main", u"spaced", u"d", 64, 12, u"padded value"},
        {u"Main", u"indented key", u"d", 64, 1, u"x"},
        {u"Main", u"  indented key  ", u"d", 64, 1, u"x"},
        {u"Main", u"dq", u"d", 64, 6, u"quoted"},
        {u"Main", u"sq", u"d", 64, 6, u"single"},
        {u"Main", u"dqspace", u"d", 64, 14, u" inner spaces "},
        {u"Main", u"dqopen", u"d", 64, 11, u"\"unbalanced"},
        {u"Main", u"dqonlyend", u"d", 64, 4, u"abc\""},
        {u"Main", u"dqmid", u"d", 64, 7, u"a \"b\" c"},
        {u"Main", u"mixed", u"d", 64, 3, u"'x\""},
        {u"Main", u"tab", u"d", 64, 1, u"T"},
        {u"Main", u"eq", u"d", 64, 5, u"a=b=c"},
        {u"Main", u"inline", u"d", 64, 22, u"value ; not a comment?"},
        {u"Main", u"nokey", u"  d  ", 64, 3, u"  d"},
        {u"Main", u"nokey", u"\"q\"", 64, 1, u"q"},
        {u"Main", u"nokey", nullptr, 64, 0, u""},
        {u"Main", u"empty", u"dflt", 64, 0, u""},
        {u"Main", u"emptyspaces", u"dflt", 64, 0, u""},
        {u"Main", u"", u"def", 64, 3, u"def"},
        {u"MAIN", u"LONG", u"d", 64, 20, u"ABCDEFGHIJKLMNOPQRST"},
        {u"main", u"mixedcase", u"d", 64, 2, u"Mc"},
        {u"Spaced Section", u"in", u"d", 64, 14, u"spaced section"},
        {u"  Spaced Section  ", u"in", u"d", 64, 14, u"spaced section"},
        {u"Main", u"dup", u"d", 64, 5, u"first"},
        {u"dup", u"k", u"d", 64, 3, u"one"},
        {u"Dup", u"k2", u"dflt", 64, 4, u"dflt"},
        {u"Main", u"commented", u"dflt", 64, 4, u"dflt"},
        {u";commented", u"x", u"dflt", 64, 4, u"dflt"},
        {u"Main", u";commented", u"dflt", 64, 6, u"hidden"},
        {u"Main", u"#hash", u"dflt", 64, 9, u"hashvalue"},
        {u"Main", u"novalue", u"dflt", 64, 4, u"dflt"},
        {u"Main", u"after", u"dflt", 64, 2, u"ok"},
        {u"Nowhere", u"long", u"dflt", 64, 4, u"dflt"},
    };
    for (const Lookup& c : cases)
    {
        std::vector<WCHAR> buffer(c.size + 4, u'#');
        // Any old value would do that is not ERROR_SUCCESS: the check below then shows that
        // reading an existing file resets the last error, even when the default is given.
        SetLastError(0xdeadbeef);
        const DWORD result = GetPrivateProfileStringW(c.section, c.key, c.fallback, buffer.data(),
                                                      c.size, file.c_str());
        const std::string what = posix::ToUtf8(c.section) + "/" + posix::ToUtf8(c.key);
        EXPECT_EQ(result, c.result) << what;
        EXPECT_EQ(std::u16string(buffer.data(), result), c.text) << what;
        EXPECT_EQ(buffer[result], 0) << what;
        EXPECT_EQ(buffer[c.size], u'#') << what << ": wrote past the buffer";
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << what;
    }
}

struct ListCase
{
    const char16_t* section; // null: the section list
    DWORD size;
    DWORD result;
    std::u16string list; // including the final terminators
};

// Reads a list into nSize characters followed by guard cells; everything after the list must
// be untouched, within nSize and past it.
void ExpectList(const std::u16string& file, const ListCase& c)
{
    constexpr size_t kGuards = 4;
    std::vector<WCHAR> buffer(c.size + kGuards, u'#');
    const DWORD result =
        GetPrivateProfileStringW(c.section, nullptr, u"dflt", buffer.data(), c.size, file.c_str());
    // Padding the expected list with # to the full buffer lets one comparison cover names,
    // terminators and untouched cells. With size 8 and a list of 8 characters, the last 4 of the
    // 12 cells must still be #.
    std::u16string expected = c.list;
    expected.resize(buffer.size(), u'#');
    EXPECT_EQ(result, c.result) << c.size;
    EXPECT_EQ(std::u16string(buffer.data(), buffer.size()), expected) << c.size;
}

TEST_F(Profile, ListsKeysAndSectionsWithWin32Truncation)
{
    const std::u16string file = Write("main.ini", fixtures::ProfileMain());
    // Repeated keys are listed twice and names keep their case. The key ;commented is left out
    // although a lookup by that name finds a value.
    std::u16string allKeys;
    for (const char16_t* key :
         {u"long",   u"s",           u"spaced",    u"indented key", u"dq",  u"sq",    u"dqspace",
          u"dqopen", u"dqonlyend",   u"dqmid",     u"mixed",        u"tab", u"eq",    u"inline",
          u"empty",  u"emptyspaces", u"MixedCase", u"dup",          u"dup", u"#hash", u"after"})
        allKeys += std::u16string(key) + u'\0';
    allKeys += u'\0';
    // The length is given because a constructor taking the pointer alone would stop at the first
    // zero. The names with their terminators take 5 + 4 + 4 + 15 = 28 characters, and the final
    // terminator makes 29.
    const std::u16string sections(u"Main\0Dup\0dup\0Spaced Section\0\0", 29);
    const std::u16string keyK(u"k\0\0", 3);
    // A cut list keeps the first size - 2 characters, even if that splits a name, and ends in two
    // zeros: with 28 the last section loses its n and the result is 26.
    const ListCase cases[] = {
        {u"Main", 8, 6, std::u16string(u"long\0s\0\0", 8)},
        {u"Main", 200, static_cast<DWORD>(allKeys.size() - 1), allKeys},
        {nullptr, 8, 6, std::u16string(u"Main\0D\0\0", 8)},
        {nullptr, 64, 28, sections},
        // A list that fills the buffer exactly is reported as cut, as Windows does.
        {nullptr, 29, 27, sections},
        {nullptr, 28, 26, std::u16string(u"Main\0Dup\0dup\0Spaced Sectio\0\0", 28)},
        {u"dup", 64, 2, keyK},
        {u"dup", 3, 1, keyK},
        // Buffers too small for any name.
        {nullptr, 2, 0, std::u16string(u"\0\0", 2)},
        {nullptr, 1, 0, std::u16string(u"\0", 1)},
        {u"dup", 2, 0, std::u16string(u"\0\0", 2)},
        {u"dup", 1, 0, std::u16string(u"\0", 1)},
        // An empty list is a single terminator.
        {u"Nowhere", 64, 0, std::u16string(u"\0", 1)},
        {u"Nowhere", 2, 0, std::u16string(u"\0", 1)},
        {u"Nowhere", 1, 0, std::u16string(u"\0", 1)},
    };
    for (const ListCase& c : cases)
        ExpectList(file, c);
}

TEST_F(Profile, AnEmptySectionNameFindsNothing)
{
    const std::u16string file = Write("emptyname.ini", fixtures::ProfileEmptyName());
    WCHAR buffer[16];
    EXPECT_EQ(GetPrivateProfileStringW(u"", u"k", u"dflt", buffer, 16, file.c_str()), 4u);
    EXPECT_EQ(std::u16string(buffer), u"dflt");
    EXPECT_EQ(GetPrivateProfileIntW(u"  ", u"k", 7, file.c_str()), 7u);
    ExpectList(file, {u"", 16, 0, std::u16string(u"\0", 1)});
    // Nor does the section list show it: an empty name would end the list.
    ExpectList(file, {nullptr, 16, 2, std::u16string(u"S\0\0", 3)});
    ExpectList(Write("empty.ini", ""), {nullptr, 16, 0, std::u16string(u"\0", 1)});
}

// Writes the low byte first whatever the machine's byte order: U+20AC becomes AC 20. No mark is
// added, so a caller that wants one prepends it.
std::string Utf16Le(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t c : text)
    {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

TEST_F(Profile, ReadsUtf8AndUtf16WithByteOrderMark)
{
    struct Case
    {
        std::string name;
        std::string bytes;
        DWORD result;
        std::u16string text;
    };
    // The value is six UTF-16 units but nine bytes in UTF-8, so a result of 6 shows which of them
    // is counted.
    const std::u16string body = u"[S]\r\nk=caf\u00E9 \u20AC\r\n";
    // UTF-16 text without its mark is not recognised, so the section is not found and the default
    // comes back. The last two files show that LF or a lone CR ends a line, and that the final
    // line needs no ending.
    const Case cases[] = {
        // Windows reads a file without a mark in the ANSI code page; here that is UTF-8.
        {"utf8.ini", "[S]\r\nk=caf\xC3\xA9 \xE2\x82\xAC\r\n", 6, u"caf\u00E9 \u20AC"},
        {"bom.ini", "\xEF\xBB\xBF[S]\r\nk=caf\xC3\xA9 \xE2\x82\xAC\r\n", 6, u"caf\u00E9 \u20AC"},
        {"utf16.ini", "\xFF\xFE" + Utf16Le(body), 6, u"caf\u00E9 \u20AC"},
        {"utf16nobom.ini", Utf16Le(body), 4, u"dflt"},
        {"lf.ini", "[S]\nother=1\nk=plain", 5, u"plain"},
        {"cr.ini", "[S]\rk=old mac\r", 7, u"old mac"},
    };
    for (const Case& c : cases)
    {
        WCHAR buffer[64];
        const std::u16string file = Write(c.name, c.bytes);
        EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"dflt", buffer, 64, file.c_str()), c.result)
            << c.name;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.name;
    }
}

TEST_F(Profile, MissingFileGivesTheDefaultAndFileNotFound)
{
    const std::u16string missing = m_dir.Wide("absent.ini");
    WCHAR buffer[16] = {u'#'};
    SetLastError(0);
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"dflt", buffer, 16, missing.c_str()), 4u);
    EXPECT_EQ(std::u16string(buffer), u"dflt");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    buffer[0] = u'#';
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", nullptr, buffer, 16, missing.c_str()), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Its lists are empty.
    ExpectList(missing, {nullptr, 16, 0, std::u16string(u"\0", 1)});
    ExpectList(missing, {u"S", 16, 0, std::u16string(u"\0", 1)});
}

TEST_F(Profile, ReadsIntegers)
{
    const std::u16string file = Write("int.ini", "[S]\nn= 250 ms\nneg=-5\nempty=\nword=abc\n");
    struct Case
    {
        const char16_t* key;
        UINT result;
    };
    // Conversion stops at the first character after the digits, so "250 ms" gives 250. An empty
    // value gives the default like a missing key, but text without a number gives 0. A negative
    // number comes back as its unsigned pattern, -5 as 4294967291.
    const Case cases[] = {
        {u"n", 250u},   {u"neg", static_cast<UINT>(-5)}, {u"empty", 77u}, {u"word", 0u},
        {u"none", 77u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileIntW(u"S", c.key, 77, file.c_str()), c.result)
            << posix::ToUtf8(c.key);
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"n", 77, m_dir.Wide("absent.ini").c_str()), 77u);
}

} // namespace
