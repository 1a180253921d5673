/*
 * Translates errno values into Win32 error codes through one switch, and for path operations also
 * looks at the file system to tell a missing file from a missing folder. The error comes in as an
 * argument, so the stat made here may overwrite errno.
 */
#include "errno_map.h"

#include "winbase.h"

#include <cerrno>
#include <sys/stat.h>

namespace posix::kernel
{

DWORD ErrorFromErrno(int error)
{
    switch (error)
    {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD PathErrorFromErrno(int error, const std::string& path)
{
    if (error != ENOENT)
        return ErrorFromErrno(error);
    const std::size_t slash = path.find_last_of('/');
    // A bare name or one directly under the root has no folder to check; for "/x" the prefix would
    // be empty and stat would fail.
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat info
    {
    };
    const std::string folder = path.substr(0, slash);
    // For "/a/b/c" this tests "/a/b"; a link to a folder passes, since stat follows it.
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

} // namespace posix::kernel
