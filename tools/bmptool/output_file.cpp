/*
 * Checks that a target may be written, then builds the output under a temporary name in the same
 * folder and moves it over the target. The calls go in one order: Create, the writes through the
 * CFile base, Finish, Replace. The base's handle and the temporary name record how far this got,
 * and the destructor cleans up from them wherever it stopped.
 */
#include "output_file.h"

#include <string>

namespace
{

constexpr int nNameAttempts = 100;
constexpr DWORD dwNotRegular =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
constexpr char szNotRegular[] = "not a regular file; only a regular file or a new name is written";

// Decimal digits are ASCII, so each char can be widened to a TCHAR by a plain cast.
void AppendNumber(CString& str, unsigned long long nValue)
{
    for (const char ch : std::to_string(nValue))
        str += static_cast<TCHAR>(ch);
}

} // namespace

const char* OutputProblem(const CString& strTarget)
{
    const DWORD dwAttributes = ::GetFileAttributesW(strTarget);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        return nullptr; // not there: creating the new file beside it says whether it can be
    if (dwAttributes & dwNotRegular)
        return szNotRegular;
    // Devices that look like files to their attributes (NUL, CON) show when opened.
    const HANDLE hFile = ::CreateFileW(strTarget, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    // A target that exists but cannot be opened is not judged here; Create and Replace still
    // report their own failures.
    if (hFile == INVALID_HANDLE_VALUE)
        return nullptr;
    const DWORD dwType = ::GetFileType(hFile);
    ::CloseHandle(hFile);
    return dwType == FILE_TYPE_DISK ? nullptr : szNotRegular;
}

COutputFile::COutputFile(CString strTarget) : m_strTarget(std::move(strTarget)) {}

COutputFile::~COutputFile()
{
    // The handle is closed before the delete, since Create opened the file without sharing and
    // Windows would refuse to delete it while open.
    Abort();
    if (!m_strTemporary.IsEmpty())
        ::DeleteFileW(m_strTemporary);
}

BOOL COutputFile::Create()
{
    // A name of our own in OUT's folder, so that the move never crosses file systems.
    for (int n = 0; n < nNameAttempts; ++n)
    {
        // For out.bmp and process 1234 the first name tried is out.bmp.1234-0.tmp, then
        // out.bmp.1234-1.tmp.
        CString strName = m_strTarget;
        strName += _T(".");
        AppendNumber(strName, ::GetCurrentProcessId());
        strName += _T("-");
        AppendNumber(strName, static_cast<unsigned long long>(n));
        strName += _T(".tmp");
        // CREATE_NEW fails when the name exists, so a file left by someone else is never opened or
        // overwritten.
        const HANDLE hFile = ::CreateFileW(strName, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE)
        {
            m_hFile = hFile;
            m_strFileName = m_strTarget; // errors name the file the user asked for
            m_strTemporary = strName;
            return TRUE;
        }
        const DWORD dwError = ::GetLastError();
        // Only a taken name is worth another number; any other error, such as a missing folder,
        // would meet the next name too.
        if (dwError != ERROR_FILE_EXISTS && dwError != ERROR_ALREADY_EXISTS)
            return FALSE;
    }
    return FALSE;
}

BOOL COutputFile::Finish()
{
    if (m_hFile == hFileNull || !::FlushFileBuffers(m_hFile))
        return FALSE;
    const HANDLE hFile = m_hFile;
    // Cleared before closing, so the destructor does not close the handle again even when
    // CloseHandle fails.
    m_hFile = hFileNull;
    return ::CloseHandle(hFile);
}

BOOL COutputFile::Replace()
{
    if (m_hFile != hFileNull || m_strTemporary.IsEmpty() ||
        !::MoveFileExW(m_strTemporary, m_strTarget,
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return FALSE;
    // Makes the destructor leave the moved file alone, and makes a second Replace fail.
    m_strTemporary = CString();
    return TRUE;
}
