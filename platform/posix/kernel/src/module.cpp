// The executable as the process's one module: a fixed instance handle and its file name.
#include "winbase.h"

#include "case_fold.h"
#include "hooks.h"
#include "kernel/utf.h"

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

// Where Windows loads executables by default; any fixed non-null value would do.
const HINSTANCE kModuleInstance =
    reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));

std::u16string ExecutablePath()
{
    if (const std::u16string& path = posix::kernel::InstalledHooks().moduleFileName; !path.empty())
        return path;
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0)
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return posix::FromUtf8(buffer);
}

} // namespace

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName)
{
    if (lpModuleName == nullptr)
        return kModuleInstance;
    const std::u16string path = ExecutablePath();
    const std::size_t slash = path.find_last_of(u'/');
    const std::u16string_view base =
        std::u16string_view(path).substr(slash == std::u16string::npos ? 0 : slash + 1);
    const std::u16string_view name(lpModuleName);
    if (!base.empty() &&
        posix::kernel::CompareFolded(base.data(), base.size(), name.data(), name.size()) == 0)
        return kModuleInstance;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// A path that does not fit is cut to nSize characters including the terminator; the result is
// then nSize with ERROR_INSUFFICIENT_BUFFER (Windows XP and later).
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    if (hModule != nullptr && hModule != kModuleInstance)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::u16string path = ExecutablePath();
    if (path.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (nSize == 0 || lpFilename == nullptr)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < nSize)
    {
        std::memcpy(lpFilename, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(lpFilename, path.data(), (nSize - 1) * sizeof(WCHAR));
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}
