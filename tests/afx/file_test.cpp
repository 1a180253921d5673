// CFile over the Win32 file functions, and its exceptions thrown as pointers.
#include "afx.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Exercises CFile on real files in the working directory and checks both ways it reports trouble:
// a FALSE result with an optional record from Open, and a thrown exception pointer from Read. The
// fixture derives a file name from the running test and deletes that file before and after, so
// each test starts without one. WriteTestFile supplies known content and closes the file before
// the test opens it again.
constexpr LPCTSTR szMissingFile = _T("afx_file_test_missing.tmp");
constexpr LONG kErrorFileNotFound = 2;

class CFileTest : public ::testing::Test
{
protected:
    // One file per test, as tests may run in parallel processes.
    void SetUp() override
    {
        // ReadIsShortAtTheEnd, for example, works on afx_file_test_ReadIsShortAtTheEnd.tmp.
        m_strFile = _T("afx_file_test_");
        for (const char* p = ::testing::UnitTest::GetInstance()->current_test_info()->name();
             *p != '\0'; ++p)
            m_strFile += static_cast<TCHAR>(*p);
        m_strFile += _T(".tmp");
        ::DeleteFileW(m_strFile);
    }
    // Runs after the locals of the test body are destroyed, so their CFile objects have closed the
    // file by then and it can be deleted.
    void TearDown() override { ::DeleteFileW(m_strFile); }

    void WriteTestFile(const char* pszContent)
    {
        CFile file;
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(file.Open(m_strFile, CFile::modeCreate | CFile::modeWrite));
        // The terminator is not written, so the file length equals the number of characters.
        file.Write(pszContent, static_cast<UINT>(std::strlen(pszContent)));
        file.Close();
    }

    CString m_strFile;
};

TEST_F(CFileTest, OpeningAMissingFileGivesTheCause)
{
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(szMissingFile, CFile::modeRead | CFile::shareDenyWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, kErrorFileNotFound);
    EXPECT_TRUE(error.m_strFileName == szMissingFile);
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    EXPECT_FALSE(file.Open(szMissingFile, CFile::modeRead)); // no record asked for
}

TEST_F(CFileTest, ReadIsShortAtTheEnd)
{
    WriteTestFile("0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(m_strFile, CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(file.GetLength(), 10u);

    char buffer[8] = {};
    // The ten bytes arrive as 6, then the remaining 4, then 0. Reaching the end is reported by a
    // short count and not by an exception.
    EXPECT_EQ(file.Read(buffer, 6), 6u);
    EXPECT_EQ(file.Read(buffer, 6), 4u);
    // Only four bytes are compared, because positions 4 and 5 still hold "45" from the first read.
    EXPECT_EQ(std::memcmp(buffer, "6789", 4), 0);
    EXPECT_EQ(file.Read(buffer, 6), 0u);

    // Three back from the end of ten bytes is offset 7, where the digit is also 7.
    EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
    EXPECT_EQ(file.Read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], '7');
    file.SeekToBegin();
    EXPECT_EQ(file.GetPosition(), 0u);
}

TEST_F(CFileTest, CreateTruncatesUnlessAskedNotTo)
{
    WriteTestFile("long content");
    {
        // The inner block closes this file before WriteTestFile creates it again.
        CFile file;
        ASSERT_TRUE(
            file.Open(m_strFile, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        EXPECT_EQ(file.GetLength(), 12u);
    }
    WriteTestFile("abc");
    CFile file;
    ASSERT_TRUE(file.Open(m_strFile, CFile::modeRead));
    EXPECT_EQ(file.GetLength(), 3u);
}

TEST_F(CFileTest, ReadErrorsAreThrownAsPointersWithTheirCause)
{
    CFile file;
    // Opened for writing only, so the read below is refused with an access error.
    ASSERT_TRUE(file.Open(m_strFile, CFile::modeCreate | CFile::modeWrite));
    char buffer[4] = {};
    CFileException* pCaught = nullptr;
    try
    {
        file.Read(buffer, sizeof(buffer));
    }
    catch (CFileException* e)
    {
        // The catcher owns the exception object, so the pointer may be kept past the handler and
        // is released at the end with its own Delete.
        pCaught = e;
    }
    ASSERT_NE(pCaught, nullptr);
    EXPECT_EQ(pCaught->m_cause, CFileException::OsErrorToException(pCaught->m_lOsError));
    EXPECT_NE(pCaught->m_lOsError, 0);
    EXPECT_EQ(pCaught->m_cause, CFileException::accessDenied);
    EXPECT_TRUE(pCaught->m_strFileName == m_strFile);
    EXPECT_TRUE(pCaught->IsKindOf(&CException::classCException));
    pCaught->Delete();
}

TEST(CFileException, OsErrorsMapToCauses)
{
    struct Case
    {
        LONG lOsError;
        int cause;
    };
    // The last row is a code without a cause of its own, which falls back to the generic one.
    const Case cases[] = {
        {0, CFileException::none},
        {2, CFileException::fileNotFound},
        {3, CFileException::badPath},
        {5, CFileException::accessDenied},
        {32, CFileException::sharingViolation},
        {38, CFileException::endOfFile},
        {112, CFileException::diskFull},
        {9999, CFileException::genericException},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.lOsError), c.cause) << c.lOsError;
}

} // namespace
