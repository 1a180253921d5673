// Files over POSIX descriptors. Paths are UTF-16 turned into UTF-8 and used as POSIX paths.
// Share modes are accepted and not enforced: POSIX has no mandatory sharing, so another opener
// is never refused with ERROR_SHARING_VIOLATION. Only synchronous I/O is provided. Opening
// never waits, as CreateFileW does not: a FIFO opens at once (for writing only when it has a
// reader), and a terminal does not become the controlling one.
#include "winbase.h"

#include "kernel/utf.h"
#include "errno_map.h"
#include "handle_table.h"
#include "hooks.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr DWORD kFileReadData = 0x0001;
constexpr DWORD kFileWriteData = 0x0002;
constexpr DWORD kFileAppendData = 0x0004;
constexpr DWORD kBackupSemantics = 0x02000000;
constexpr mode_t kCreateMode = 0666;
constexpr mode_t kCreateModeReadOnly = 0444;
constexpr int kCreateAttempts = 16;

class File final : public posix::kernel::KernelObject
{
public:
    File(int fd, bool canRead, bool canWrite, std::string deleteOnClose)
        : fd_(fd), canRead_(canRead), canWrite_(canWrite), deleteOnClose_(std::move(deleteOnClose))
    {
    }
    ~File() override
    {
        close(fd_);
        if (!deleteOnClose_.empty())
            unlink(deleteOnClose_.c_str());
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int Fd() const { return fd_; }
    bool CanRead() const { return canRead_; }
    bool CanWrite() const { return canWrite_; }

private:
    int fd_;
    bool canRead_;
    bool canWrite_;
    std::string deleteOnClose_;
};

std::shared_ptr<File> FindFile(HANDLE h)
{
    auto file = posix::kernel::FindHandleOf<File>(h);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

void SetErrnoError()
{
    SetLastError(posix::kernel::ErrorFromErrno(errno));
}

int OpenNoInterrupt(const std::string& path, int flags, mode_t mode)
{
    int fd = -1;
    do
        fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    // Reads and writes block as synchronous Win32 I/O does; only the open must not.
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// New position for a move, or -1 with the error set.
off_t Seek(int fd, LONGLONG distance, DWORD method)
{
    LONGLONG base = 0;
    if (method == FILE_CURRENT)
    {
        base = lseek(fd, 0, SEEK_CUR);
    }
    else if (method == FILE_END)
    {
        struct stat info
        {
        };
        base = fstat(fd, &info) == 0 ? info.st_size : -1;
    }
    else if (method != FILE_BEGIN)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (base < 0)
    {
        SetErrnoError();
        return -1;
    }
    if (distance < 0 && base + distance < 0)
    {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return -1;
    }
    const off_t position = lseek(fd, static_cast<off_t>(base + distance), SEEK_SET);
    if (position < 0)
        SetErrnoError();
    return position;
}

} // namespace

namespace
{

// A file name argument as a POSIX path; nothing, with the error set, for a null or empty name.
std::optional<std::string> PathArgument(LPCWSTR lpFileName)
{
    if (lpFileName == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    std::string path = posix::ToUtf8(lpFileName);
    if (path.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return path;
}

} // namespace

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE /*hTemplateFile*/)
{
    if (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const auto argument = PathArgument(lpFileName);
    if (!argument)
        return INVALID_HANDLE_VALUE;
    const std::string& path = *argument;
    const bool canRead = (dwDesiredAccess & (GENERIC_READ | GENERIC_ALL | kFileReadData)) != 0;
    const bool canWrite =
        (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | kFileWriteData | kFileAppendData)) != 0;
    const bool truncates =
        dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
        (dwCreationDisposition == TRUNCATE_EXISTING && !canWrite))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Truncating needs a writable descriptor even when the caller asked only to read.
    const bool needsWrite = canWrite || truncates;
    int flags = needsWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (truncates)
        flags |= O_TRUNC;
    const mode_t mode =
        (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? kCreateModeReadOnly : kCreateMode;

    int fd = -1;
    bool existed = false;
    switch (dwCreationDisposition)
    {
    case CREATE_NEW:
        fd = OpenNoInterrupt(path, flags | O_CREAT | O_EXCL, mode);
        break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
        fd = OpenNoInterrupt(path, flags, mode);
        existed = fd >= 0;
        break;
    default: // CREATE_ALWAYS, OPEN_ALWAYS: tell an existing file from a new one without a race
        for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt)
        {
            fd = OpenNoInterrupt(path, flags, mode);
            if (fd >= 0)
            {
                existed = true;
                break;
            }
            if (errno != ENOENT)
                break;
            fd = OpenNoInterrupt(path, (flags & ~O_TRUNC) | O_CREAT | O_EXCL, mode);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        break;
    }
    if (fd < 0)
    {
        SetLastError(posix::kernel::PathErrorFromErrno(errno, path));
        return INVALID_HANDLE_VALUE;
    }
    struct stat info
    {
    };
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
        !(dwFlagsAndAttributes & kBackupSemantics))
    {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<File>(
        fd, canRead, canWrite, (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) ? path : "");
    const bool reportsExisting =
        existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return posix::kernel::InsertHandle(std::move(file));
}

namespace
{

// What a read and a write check before moving bytes, in Win32's order: the handle, the
// parameters, an injected fault, the access the handle was opened with, and the explicit
// offset of an OVERLAPPED. Null, with the last error set, when the transfer must not start.
std::shared_ptr<File> BeginTransfer(HANDLE hFile, LPCVOID lpBuffer, DWORD nBytes, LPDWORD lpDone,
                                    LPOVERLAPPED lpOverlapped, posix::kernel::FaultPoint fault,
                                    bool (File::*allowed)() const)
{
    if (lpDone != nullptr)
        *lpDone = 0;
    auto file = FindFile(hFile);
    if (!file)
        return nullptr;
    if (lpDone == nullptr && lpOverlapped == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (lpBuffer == nullptr && nBytes > 0)
    {
        SetLastError(ERROR_NOACCESS);
        return nullptr;
    }
    if (const DWORD error = posix::kernel::InjectedFault(fault))
    {
        SetLastError(error);
        return nullptr;
    }
    if (!((*file).*allowed)())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (lpOverlapped != nullptr &&
        Seek(file->Fd(),
             static_cast<LONGLONG>((static_cast<ULONGLONG>(lpOverlapped->OffsetHigh) << 32) |
                                   lpOverlapped->Offset),
             FILE_BEGIN) < 0)
        return nullptr;
    return file;
}

} // namespace

// A read that reaches the end returns TRUE with fewer bytes (0 at the end), as synchronous
// Win32 reads do; with an OVERLAPPED offset it is FALSE with ERROR_HANDLE_EOF.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped)
{
    const auto file =
        BeginTransfer(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped,
                      posix::kernel::FaultPoint::ReadFile, &File::CanRead);
    if (!file)
        return FALSE;
    DWORD total = 0;
    auto* bytes = static_cast<BYTE*>(lpBuffer);
    while (total < nNumberOfBytesToRead)
    {
        const ssize_t n = read(file->Fd(), bytes + total, nNumberOfBytesToRead - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            SetErrnoError();
            if (lpNumberOfBytesRead != nullptr)
                *lpNumberOfBytesRead = total;
            return FALSE;
        }
        if (n == 0)
            break;
        total += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesRead != nullptr)
        *lpNumberOfBytesRead = total;
    if (lpOverlapped != nullptr)
    {
        lpOverlapped->InternalHigh = total;
        if (total == 0 && nNumberOfBytesToRead > 0)
        {
            SetLastError(ERROR_HANDLE_EOF);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped)
{
    const auto file =
        BeginTransfer(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped,
                      posix::kernel::FaultPoint::WriteFile, &File::CanWrite);
    if (!file)
        return FALSE;
    DWORD total = 0;
    const auto* bytes = static_cast<const BYTE*>(lpBuffer);
    while (total < nNumberOfBytesToWrite)
    {
        const ssize_t n = write(file->Fd(), bytes + total, nNumberOfBytesToWrite - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            SetErrnoError();
            if (lpNumberOfBytesWritten != nullptr)
                *lpNumberOfBytesWritten = total;
            return FALSE;
        }
        total += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesWritten != nullptr)
        *lpNumberOfBytesWritten = total;
    if (lpOverlapped != nullptr)
        lpOverlapped->InternalHigh = total;
    return TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                             PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod)
{
    const auto file = FindFile(hFile);
    if (!file)
        return FALSE;
    const off_t position = Seek(file->Fd(), liDistanceToMove.QuadPart, dwMoveMethod);
    if (position < 0)
        return FALSE;
    if (lpNewFilePointer != nullptr)
        lpNewFilePointer->QuadPart = position;
    return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize)
{
    const auto file = FindFile(hFile);
    if (!file)
        return FALSE;
    if (lpFileSize == nullptr)
    {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    if (const DWORD error = posix::kernel::InjectedFault(posix::kernel::FaultPoint::GetFileSize))
    {
        SetLastError(error);
        return FALSE;
    }
    struct stat info
    {
    };
    if (fstat(file->Fd(), &info) != 0)
    {
        SetErrnoError();
        return FALSE;
    }
    lpFileSize->QuadPart = info.st_size;
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh != nullptr)
        *lpFileSizeHigh = static_cast<DWORD>(size.HighPart);
    if (size.LowPart == INVALID_FILE_SIZE)
        SetLastError(NO_ERROR);
    return size.LowPart;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile)
{
    const auto file = FindFile(hFile);
    if (!file)
        return FALSE;
    if (!file->CanWrite())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (fsync(file->Fd()) != 0 && errno != EINVAL)
    {
        SetErrnoError();
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject)
{
    if (!posix::kernel::RemoveHandle(hObject))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName)
{
    const auto path = PathArgument(lpFileName);
    if (!path)
        return FALSE;
    if (unlink(path->c_str()) != 0)
    {
        SetLastError(posix::kernel::PathErrorFromErrno(errno, *path));
        return FALSE;
    }
    return TRUE;
}

// Regular files report FILE_ATTRIBUTE_ARCHIVE, as freshly written files on Windows do. As on
// Windows, a symbolic link is not followed: it reports FILE_ATTRIBUTE_REPARSE_POINT (with
// FILE_ATTRIBUTE_DIRECTORY when it leads to a folder). Devices, FIFOs and sockets report
// FILE_ATTRIBUTE_DEVICE.
DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName)
{
    const auto path = PathArgument(lpFileName);
    if (!path)
        return INVALID_FILE_ATTRIBUTES;
    struct stat info
    {
    };
    if (lstat(path->c_str(), &info) != 0)
    {
        SetLastError(posix::kernel::PathErrorFromErrno(errno, *path));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISLNK(info.st_mode))
    {
        struct stat target
        {
        };
        const bool folder = stat(path->c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        attributes = FILE_ATTRIBUTE_REPARSE_POINT |
                     (folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
    }
    else if (S_ISDIR(info.st_mode))
        attributes = FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(info.st_mode))
        attributes = FILE_ATTRIBUTE_ARCHIVE;
    else
        attributes = FILE_ATTRIBUTE_DEVICE;
    if ((info.st_mode & S_IWUSR) == 0 && !S_ISLNK(info.st_mode))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// Files, folders and block devices are disks, as Windows reports files and volumes; terminals
// and other character devices are FILE_TYPE_CHAR; FIFOs and sockets are pipes.
DWORD WINAPI GetFileType(HANDLE hFile)
{
    const auto file = FindFile(hFile);
    if (!file)
        return FILE_TYPE_UNKNOWN;
    struct stat info
    {
    };
    if (fstat(file->Fd(), &info) != 0)
    {
        SetErrnoError();
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(NO_ERROR);
    if (S_ISCHR(info.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}

// A rename within one file system; MOVEFILE_COPY_ALLOWED makes no copy across file systems.
BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags)
{
    constexpr DWORD kKnownFlags =
        MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
    const auto from = PathArgument(lpExistingFileName);
    const auto to = from ? PathArgument(lpNewFileName) : std::nullopt;
    if (!from || !to)
        return FALSE;
    if (dwFlags & ~kKnownFlags)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int done =
        (dwFlags & MOVEFILE_REPLACE_EXISTING)
            ? rename(from->c_str(), to->c_str())
            : renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE);
    if (done != 0)
    {
        const int error = errno;
        struct stat info
        {
        };
        // A missing name is the new one's when the existing one is there.
        const std::string& missing = lstat(from->c_str(), &info) == 0 ? *to : *from;
        SetLastError(error == EXDEV    ? ERROR_NOT_SAME_DEVICE
                     : error == EEXIST ? ERROR_ALREADY_EXISTS
                                       : posix::kernel::PathErrorFromErrno(error, missing));
        return FALSE;
    }
    return TRUE;
}
