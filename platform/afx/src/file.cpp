/*
 * Wraps a Win32 file handle: Open translates the framework's flag bits into CreateFileW arguments,
 * and the other calls work on the handle kept in m_hFile. The value hFileNull marks the closed
 * state, and Close, Abort and the destructor test for it before closing anything. Open reports
 * failure through its return value and an optional exception object, while the later operations
 * report theirs through CFileException, with the name Open saved.
 */
#include "afx.h"

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CRuntimeClass CFile::classCFile{"CFile", sizeof(CFile), 0xFFFF, &AfxCreateObject<CFile>,
                                &CObject::classCObject};

CRuntimeClass* CFile::GetRuntimeClass() const
{
    return &classCFile;
}

namespace
{

constexpr UINT nAccessMask = 0x3;
constexpr UINT nShareMask = 0x70;

DWORD AccessFor(UINT nOpenFlags)
{
    // Other flags may be combined freely, as only the masked bits count; a value that is neither
    // write nor read-write means read access.
    switch (nOpenFlags & nAccessMask)
    {
    case CFile::modeWrite:
        return GENERIC_WRITE;
    case CFile::modeReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

DWORD ShareFor(UINT nOpenFlags)
{
    // The share bits are read as one value, not as separate flags. They name what others are
    // denied, so denying write leaves FILE_SHARE_READ.
    switch (nOpenFlags & nShareMask)
    {
    case CFile::shareDenyWrite:
        return FILE_SHARE_READ;
    case CFile::shareDenyRead:
        return FILE_SHARE_WRITE;
    case CFile::shareDenyNone:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: // shareCompat, shareExclusive
        return 0;
    }
}

DWORD CreationFor(UINT nOpenFlags)
{
    // modeNoTruncate matters only together with modeCreate: with both, an existing file keeps its
    // content; with modeCreate alone it is emptied.
    if ((nOpenFlags & CFile::modeCreate) == 0)
        return OPEN_EXISTING;
    return (nOpenFlags & CFile::modeNoTruncate) != 0 ? OPEN_ALWAYS : CREATE_ALWAYS;
}

LONG LastError()
{
    return static_cast<LONG>(::GetLastError());
}

} // namespace

CFile::CFile() : m_hFile(hFileNull) {}

CFile::~CFile()
{
    if (m_hFile != hFileNull)
        Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Reopening drops the previous handle first, ignoring any error from closing it.
    if (m_hFile != hFileNull)
        Abort();
    m_strFileName = lpszFileName;

    // Handles are not inherited: the framework starts no child processes.
    const HANDLE hFile =
        ::CreateFileW(lpszFileName, AccessFor(nOpenFlags), ShareFor(nOpenFlags), nullptr,
                      CreationFor(nOpenFlags), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        // Fetched before anything else runs, since a later API call could overwrite the thread's
        // last error.
        const LONG lOsError = LastError();
        if (pError != nullptr)
        {
            pError->m_lOsError = lOsError;
            pError->m_cause = CFileException::OsErrorToException(lOsError);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = hFile;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    // A short count is no error: at the end of a file ReadFile succeeds with 0 bytes, so callers
    // must look at the result.
    DWORD dwRead = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &dwRead, nullptr))
        CFileException::ThrowOsError(LastError(), m_strFileName);
    return dwRead;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD dwWritten = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &dwWritten, nullptr))
        CFileException::ThrowOsError(LastError(), m_strFileName);
    // A successful call that wrote fewer bytes than asked is treated as a full disk, with -1 in
    // place of an OS error code.
    if (dwWritten != nCount)
        throw new CFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(m_hFile, &size))
        CFileException::ThrowOsError(LastError(), m_strFileName);
    return static_cast<ULONGLONG>(size.QuadPart);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = lOff;
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(m_hFile, distance, &position, nFrom))
        CFileException::ThrowOsError(LastError(), m_strFileName);
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    // Moving by zero from the current position changes nothing and yields the position itself.
    LARGE_INTEGER distance{};
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(m_hFile, distance, &position, FILE_CURRENT))
        CFileException::ThrowOsError(LastError(), m_strFileName);
    return static_cast<ULONGLONG>(position.QuadPart);
}

void CFile::Close()
{
    // The member is cleared before CloseHandle, so a throw leaves the object closed and the
    // destructor does not close the handle twice.
    const HANDLE hFile = m_hFile;
    m_hFile = hFileNull;
    if (hFile != hFileNull && !::CloseHandle(hFile))
        CFileException::ThrowOsError(LastError(), m_strFileName);
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        ::CloseHandle(m_hFile);
    m_hFile = hFileNull;
}
