// Window handles are unique across processes: the owner's process id in the high 32 bits and
// a per-process serial (never reused) in the low 32. A handle names its owner, so user32 can
// route a call for a foreign window through the host endpoint.
#pragma once

#include "windef.h"

#include <cstdint>
#include <sys/types.h>

namespace posix
{

inline HWND MakeHwnd(pid_t pid, std::uint32_t serial)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pid)) << 32) | serial));
}

inline pid_t HwndOwner(HWND hwnd)
{
    return static_cast<pid_t>(reinterpret_cast<std::uintptr_t>(hwnd) >> 32);
}

inline std::uint32_t HwndSerial(HWND hwnd)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFFFFFFu);
}

inline std::uint64_t HwndValue(HWND hwnd)
{
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

inline HWND HwndFromValue(std::uint64_t value)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

} // namespace posix
