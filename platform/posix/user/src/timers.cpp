// SetTimer/KillTimer. A timer is a deadline, not a queue entry: a due timer yields one
// WM_TIMER when the queue is empty otherwise, and its next deadline counts from that moment,
// so ticks never pile up.
#include "internal.h"

#include <algorithm>

using namespace posix::user;

namespace posix::user
{

void KillWindowTimers(HWND hwnd)
{
    std::erase_if(GetState().timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

} // namespace posix::user

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    State& s = GetState();
    if (hWnd != nullptr && FindOrFail(hWnd) == nullptr)
        return 0;
    const UINT interval = std::clamp(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == nIDEvent; });
    if (it == s.timers.end())
    {
        UINT_PTR id = nIDEvent;
        if (hWnd == nullptr)
        {
            // A thread timer gets a fresh id unless nIDEvent names one of them.
            auto taken = [&](UINT_PTR candidate)
            {
                return std::any_of(s.timers.begin(), s.timers.end(),
                                   [&](const Timer& t)
                                   { return t.hwnd == nullptr && t.id == candidate; });
            };
            do
                id = s.nextThreadTimer++;
            while (id == 0 || taken(id));
        }
        s.timers.push_back(Timer{hWnd, id, interval, lpTimerFunc, {}});
        it = s.timers.end() - 1;
    }
    it->interval = interval;
    it->proc = lpTimerFunc;
    it->due = Clock::now() + std::chrono::milliseconds(interval);
    // Windows returns 1 for a window timer with id 0.
    return it->id != 0 ? it->id : 1;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    auto& timers = GetState().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (it == timers.end())
    {
        SetLastError(hWnd != nullptr && Find(hWnd) == nullptr ? ERROR_INVALID_WINDOW_HANDLE
                                                              : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers.erase(it);
    return TRUE;
}
