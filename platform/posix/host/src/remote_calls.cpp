// user32's calls for windows of other processes, on the calling side of the endpoint: Win32's
// results and last errors, and this process's own endpoint served while it waits.
#include "host/client.h"
#include "host/host.h"

#include "serve_while_waiting.h"

#include "common/hwnd_id.h"

#include <windows.h>

#include <cstdint>

namespace posix::host
{
namespace
{

// What FindWindowW and IsWindow, which take no timeout, wait for an owner's answer at most.
constexpr int kQueryWaitMs = 3000;

const client::Serving s_serving{ServingDescriptors, ServeReady};

// Sets the last error of a failed call; true when the call succeeded.
bool Succeeded(client::Result result)
{
    switch (result)
    {
    case client::Result::Ok:
        return true;
    case client::Result::NotAnswering:
        SetLastError(ERROR_TIMEOUT);
        return false;
    case client::Result::PointerMessage:
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    case client::Result::NoWindow:
    case client::Result::Unreachable:
    case client::Result::NoDirectory:
        break;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

std::optional<std::u16string> Text(LPCWSTR s)
{
    if (!s)
        return std::nullopt;
    return std::u16string(s);
}

bool IsAtom(LPCWSTR s)
{
    return s && reinterpret_cast<std::uintptr_t>(s) < 0x10000;
}

} // namespace

std::optional<LRESULT> SendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs)
{
    const client::Answer answer =
        client::Send(HwndValue(hwnd), msg, wParam, lParam, timeoutMs, s_serving);
    if (!Succeeded(answer.result))
        return std::nullopt;
    return static_cast<LRESULT>(answer.value);
}

bool PostRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Succeeded(client::Post(HwndValue(hwnd), msg, wParam, lParam, s_serving));
}

HWND FindRemote(LPCWSTR className, LPCWSTR windowName)
{
    // Atoms are local to a process.
    if (IsAtom(className) || IsAtom(windowName))
        return nullptr;
    const client::Answer answer =
        client::Find(Text(className), Text(windowName), std::nullopt, kQueryWaitMs, s_serving);
    // Nobody has it, as far as those who answered know; the others are not answering.
    if (answer.result == client::Result::NotAnswering)
        SetLastError(ERROR_TIMEOUT);
    return answer.result == client::Result::Ok ? HwndFromValue(answer.value) : nullptr;
}

bool IsRemoteWindow(HWND hwnd)
{
    const client::Result result = client::IsWindow(HwndValue(hwnd), kQueryWaitMs, s_serving);
    // An owner that does not answer is alive: the caller can tell that from "gone".
    if (result == client::Result::NotAnswering)
        SetLastError(ERROR_TIMEOUT);
    return result == client::Result::Ok;
}

} // namespace posix::host
