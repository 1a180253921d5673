// CString: the buffer round trip, appending, and the slicing and search helpers.
#include "afx.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Readable failure output: TCHAR strings as UTF-8 for the ASCII used here.
std::string Narrow(const CString& str)
{
    std::string result;
    for (int i = 0; i < str.GetLength(); ++i)
        result += static_cast<char>(str[i]);
    return result;
}

TEST(CString, BufferRoundTrip)
{
    CString str(_T("abc"));
    // Asks for room for ten characters beyond the current three. Writing index 3 overwrites the
    // old terminator, so a new one is needed at index 4, and ReleaseBuffer without a length then
    // measures up to it and finds four characters.
    LPTSTR pBuffer = str.GetBuffer(10);
    pBuffer[0] = _T('x');
    pBuffer[3] = _T('y');
    pBuffer[4] = _T('\0');
    str.ReleaseBuffer();
    EXPECT_EQ(Narrow(str), "xbcy");

    pBuffer = str.GetBuffer(2);
    EXPECT_EQ(pBuffer[3], _T('y')); // a smaller request keeps the content
    // An explicit length cuts the string without looking for a terminator: "xbcy" becomes "xb".
    str.ReleaseBuffer(2);
    EXPECT_EQ(Narrow(str), "xb");

    // The length becomes 3 at once and the first two characters stay. The pointer is fetched again
    // because an earlier one need not survive a new request.
    pBuffer = str.GetBufferSetLength(3);
    pBuffer[2] = _T('z');
    str.ReleaseBuffer(3);
    EXPECT_EQ(Narrow(str), "xbz");
}

TEST(CString, AppendingAndAssignment)
{
    CString str;
    EXPECT_TRUE(str.IsEmpty());
    str += _T("folder");
    str += _T('/');
    str += CString(_T("file"));
    EXPECT_EQ(Narrow(str), "folder/file");
    EXPECT_EQ(Narrow(_T("[") + str + _T(']')), "[folder/file]");

    // The copy has its own value, so appending to it must leave str as it was.
    CString copy = str;
    copy += _T(".ini");
    EXPECT_EQ(Narrow(str), "folder/file");
    EXPECT_TRUE(copy == _T("folder/file.ini"));
    EXPECT_FALSE(copy == str);

    // The cast selects the pointer overload; a null pointer empties the string.
    str = static_cast<LPCTSTR>(nullptr);
    EXPECT_TRUE(str.IsEmpty());
    EXPECT_EQ(Narrow(CString(_T('-'), 3)), "---");
}

TEST(CString, SlicesClampToTheString)
{
    const CString str(_T("abcdef"));
    struct Case
    {
        CString actual;
        const char* expected;
    };
    // Counts and positions outside the six characters are cut to fit. Mid(5, 9) finds only one
    // character left, Mid(9) starts past the end and gives nothing, and a negative count acts as
    // zero.
    const Case cases[] = {
        {str.Left(2), "ab"}, {str.Left(99), "abcdef"}, {str.Left(-1), ""},
        {str.Mid(4), "ef"},  {str.Mid(2, 3), "cde"},   {str.Mid(5, 9), "f"},
        {str.Mid(9), ""},    {str.Right(2), "ef"},     {str.Right(99), "abcdef"},
        {str.Right(0), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(c.actual), c.expected);
}

TEST(CString, SearchAndCompare)
{
    const CString str(_T("a/b/c"));
    EXPECT_EQ(str.Find(_T('/')), 1);
    // The slashes are at 1 and 3, so a search from 2 skips the first. The result still counts from
    // the start of the string.
    EXPECT_EQ(str.Find(_T('/'), 2), 3);
    EXPECT_EQ(str.Find(_T('x')), -1);
    EXPECT_EQ(str.Find(_T("b/c")), 2);
    EXPECT_EQ(str.ReverseFind(_T('/')), 3);
    EXPECT_EQ(str.ReverseFind(_T('x')), -1);

    EXPECT_EQ(CString(_T("Program.INI")).CompareNoCase(_T("program.ini")), 0);
    EXPECT_LT(CString(_T("abc")).CompareNoCase(_T("ABD")), 0);
    // With case ignored the first three characters match, so the longer string is the greater.
    EXPECT_GT(CString(_T("abcd")).CompareNoCase(_T("ABC")), 0);
    EXPECT_LT(CString(_T("ab")).Compare(_T("abc")), 0);
}

TEST(CString, MissingStringResourceLeavesTheStringUnchanged)
{
    CString str(_T("kept"));
    // A failed load reports FALSE and does not clear the previous text.
    EXPECT_FALSE(str.LoadString(0x7F02));
    EXPECT_EQ(Narrow(str), "kept");
}

} // namespace
