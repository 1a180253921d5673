// Framework core: runtime classes, the string class, exceptions and the file class.
// Written against the Win32 API alone, so the same code builds for Windows and for the
// POSIX implementation of Win32.
#pragma once

#include <windows.h>
#include <tchar.h>

#include <string>

// The framework tells the targets apart in two places only: here, for the separator of the file
// system's paths, and in src/appmain.cpp, for the process's entry point.
#ifdef _WIN32
inline constexpr TCHAR chAfxPathSeparator = _T('\\');
#else
inline constexpr TCHAR chAfxPathSeparator = _T('/');
#endif

class CObject;

// What the framework knows of a class at run time: its name, size, how to make one, its base.
struct CRuntimeClass
{
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;

    // A new object of the class, owned by the caller; null when the class is not creatable.
    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

// Creation function for CRuntimeClass::m_pfnCreateObject: objects are made with `new`.
template <class T> CObject* AfxCreateObject()
{
    return new T;
}

class CObject
{
public:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject();

    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    static CRuntimeClass classCObject;
};

// A string of TCHARs with value semantics.
class CString
{
public:
    using StringType = std::basic_string<TCHAR>;

    CString() = default;
    // A small integer in place of a pointer names a string resource, which is loaded.
    CString(LPCTSTR lpsz);
    CString(LPCTSTR lpch, int nLength);
    CString(TCHAR ch, int nRepeat = 1);
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCTSTR lpsz);
    CString& operator=(TCHAR ch);

    operator LPCTSTR() const { return m_str.c_str(); }

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    TCHAR GetAt(int nIndex) const { return m_str.at(static_cast<size_t>(nIndex)); }
    TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, TCHAR ch) { m_str.at(static_cast<size_t>(nIndex)) = ch; }

    CString& operator+=(const CString& str);
    CString& operator+=(LPCTSTR lpsz);
    CString& operator+=(TCHAR ch);

    // A writable buffer of at least nMinBufLength characters plus the terminator; the
    // string's length is fixed again by ReleaseBuffer (-1: up to the first terminator).
    LPTSTR GetBuffer(int nMinBufLength);
    LPTSTR GetBuffer() { return GetBuffer(0); }
    void ReleaseBuffer(int nNewLength = -1);
    LPTSTR GetBufferSetLength(int nNewLength);

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    // Positions, or -1 when not found.
    int Find(TCHAR ch, int nStart = 0) const;
    int Find(LPCTSTR lpszSub, int nStart = 0) const;
    int ReverseFind(TCHAR ch) const;

    BOOL LoadString(UINT nID);

    int Compare(LPCTSTR lpsz) const;
    // Letters A-Z and a-z compare equal to each other; other characters by value.
    int CompareNoCase(LPCTSTR lpsz) const;

    const StringType& Str() const { return m_str; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }

private:
    StringType m_str;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);

// Exceptions are thrown as pointers made with `new`; the catcher calls Delete().
class CException : public CObject
{
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCException;

    // Deletes the exception when it was made on the heap (the default).
    void Delete();

    BOOL m_bAutoDelete;
};

class CFileException : public CException
{
public:
    enum
    {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCFileException;

    // Throws `new CFileException` for a Win32 error code.
    [[noreturn]] static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);
    static int OsErrorToException(LONG lOsError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

// A file through its Win32 handle. Read, Write, GetLength, Seek and Close throw a
// CFileException pointer on errors.
class CFile : public CObject
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0,
        modeWrite = 1,
        modeReadWrite = 2,
        shareCompat = 0,
        shareExclusive = 0x10,
        shareDenyWrite = 0x20,
        shareDenyRead = 0x30,
        shareDenyNone = 0x40,
        modeNoInherit = 0x80,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };

    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2,
    };

    CFile();
    ~CFile() override;

    CRuntimeClass* GetRuntimeClass() const override;
    static CRuntimeClass classCFile;

    // FALSE when the file does not open; pError, when given, then says why.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // The count read: fewer than asked at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // All bytes, or an exception.
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual void Close();
    // Closes without reporting errors.
    virtual void Abort();

    CString GetFilePath() const { return m_strFileName; }

    HANDLE m_hFile;
    static const HANDLE hFileNull;

protected:
    CString m_strFileName;
};
