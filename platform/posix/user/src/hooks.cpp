// CBT hooks: the only kind this layer calls. Other kinds are refused rather than ignored.
#include "internal.h"

#include <algorithm>

namespace posix::user
{

namespace
{

// Keeps the CBT hooks as a list in the shared State, newest first. CbtHook calls only the front
// one; an older hook runs when a procedure hands its own handle to CallNextHookEx. Hooks are
// identified by handle and their position is searched for on each call, because installing or
// removing one shifts the others.
constexpr std::uintptr_t kHookTag = 0x484B0000; // "HK": hook handles live in a range of their own

HHOOK MakeHookHandle(std::uint32_t serial)
{
    return reinterpret_cast<HHOOK>(kHookTag + serial);
}

LRESULT CallFrom(std::size_t index, int code, WPARAM wParam, LPARAM lParam)
{
    const auto& hooks = GetState().hooks;
    if (index >= hooks.size())
        return 0;
    return hooks[index].proc(code, wParam, lParam);
}

} // namespace

bool CbtHook(int code, WPARAM wParam, LPARAM lParam)
{
    // With no hook installed CallFrom gives 0, so the action is allowed.
    return CallFrom(0, code, wParam, lParam) != 0;
}

} // namespace posix::user

using namespace posix::user;

HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD dwThreadId)
{
    // A thread id of 0 is accepted like the caller's own id, and both add to the same list.
    if (idHook != WH_CBT || lpfn == nullptr ||
        (dwThreadId != 0 && dwThreadId != GetCurrentThreadId()))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    State& s = GetState();
    HHOOK handle = MakeHookHandle(s.nextHook++);
    s.hooks.insert(s.hooks.begin(), Hook{handle, idHook, lpfn});
    return handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk)
{
    auto& hooks = GetState().hooks;
    auto it =
        std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hhk; });
    if (it == hooks.end())
    {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    hooks.erase(it);
    return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam)
{
    const auto& hooks = GetState().hooks;
    auto it =
        std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hhk; });
    // An unknown handle and the end of the chain both give 0, which CbtHook reads as no veto.
    if (it == hooks.end())
        return 0;
    auto next = static_cast<std::size_t>(it - hooks.begin()) + 1;
    if (next >= hooks.size())
        return 0;
    return hooks[next].proc(nCode, wParam, lParam);
}
