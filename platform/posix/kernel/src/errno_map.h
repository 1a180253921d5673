// errno values as the Win32 error codes the same failures give on Windows.
#pragma once

#include "windef.h"

#include <string>

namespace posix::kernel
{

DWORD ErrorFromErrno(int error);

// For a path operation: ENOENT is ERROR_PATH_NOT_FOUND when the folder is missing too.
DWORD PathErrorFromErrno(int error, const std::string& path);

} // namespace posix::kernel
