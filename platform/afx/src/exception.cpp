/*
 * Implements exceptions that travel as heap pointers and maps Win32 error codes to the causes of
 * CFileException. ThrowOsError looks up the cause, stores it beside the original code and throws
 * the new object, which the catcher releases through Delete.
 */
#include "afx.h"

// The null creation function marks the class as one that cannot be made through its runtime class.
CRuntimeClass CException::classCException{"CException", sizeof(CException), 0xFFFF, nullptr,
                                          &CObject::classCObject};

CRuntimeClass* CException::GetRuntimeClass() const
{
    return &classCException;
}

void CException::Delete()
{
    // The flag must be FALSE for an object not made with `new`. When it is set, the object is gone
    // after this call and must not be touched again.
    if (m_bAutoDelete)
        delete this;
}

CRuntimeClass CFileException::classCFileException{"CFileException", sizeof(CFileException), 0xFFFF,
                                                  nullptr, &CException::classCException};

CRuntimeClass* CFileException::GetRuntimeClass() const
{
    return &classCFileException;
}

// The base constructor's default leaves m_bAutoDelete TRUE, so Delete frees the object unless the
// flag is cleared first.
CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName)
{
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    // The raw code is kept because the cause alone loses detail: 5 and 19 both become
    // accessDenied.
    throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

int CFileException::OsErrorToException(LONG lOsError)
{
    // Win32 error codes, from the system error code documentation.
    struct Mapping
    {
        LONG lOsError;
        int cause;
    };
    // Each code appears once, so the order of the rows does not affect the result.
    static constexpr Mapping s_mappings[] = {
        {0, none},               // ERROR_SUCCESS
        {2, fileNotFound},       // ERROR_FILE_NOT_FOUND
        {3, badPath},            // ERROR_PATH_NOT_FOUND
        {4, tooManyOpenFiles},   // ERROR_TOO_MANY_OPEN_FILES
        {5, accessDenied},       // ERROR_ACCESS_DENIED
        {6, invalidFile},        // ERROR_INVALID_HANDLE
        {12, accessDenied},      // ERROR_INVALID_ACCESS
        {15, badPath},           // ERROR_INVALID_DRIVE
        {16, removeCurrentDir},  // ERROR_CURRENT_DIRECTORY
        {18, directoryFull},     // ERROR_NO_MORE_FILES
        {19, accessDenied},      // ERROR_WRITE_PROTECT
        {20, hardIO},            // ERROR_BAD_UNIT
        {21, hardIO},            // ERROR_NOT_READY
        {23, hardIO},            // ERROR_CRC
        {25, badSeek},           // ERROR_SEEK
        {29, hardIO},            // ERROR_WRITE_FAULT
        {30, hardIO},            // ERROR_READ_FAULT
        {31, hardIO},            // ERROR_GEN_FAILURE
        {32, sharingViolation},  // ERROR_SHARING_VIOLATION
        {33, lockViolation},     // ERROR_LOCK_VIOLATION
        {36, sharingViolation},  // ERROR_SHARING_BUFFER_EXCEEDED
        {38, endOfFile},         // ERROR_HANDLE_EOF
        {39, diskFull},          // ERROR_HANDLE_DISK_FULL
        {80, accessDenied},      // ERROR_FILE_EXISTS
        {82, directoryFull},     // ERROR_CANNOT_MAKE
        {112, diskFull},         // ERROR_DISK_FULL
        {123, badPath},          // ERROR_INVALID_NAME
        {131, badSeek},          // ERROR_NEGATIVE_SEEK
        {132, badSeek},          // ERROR_SEEK_ON_DEVICE
        {145, removeCurrentDir}, // ERROR_DIR_NOT_EMPTY
        {161, badPath},          // ERROR_BAD_PATHNAME
        {183, accessDenied},     // ERROR_ALREADY_EXISTS
        {206, badPath},          // ERROR_FILENAME_EXCED_RANGE
    };
    for (const Mapping& mapping : s_mappings)
    {
        if (mapping.lOsError == lOsError)
            return mapping.cause;
    }
    // Codes without a row end here, for example 87. Zero has its own row and gives none, so
    // success is not reported as a generic failure.
    return genericException;
}
