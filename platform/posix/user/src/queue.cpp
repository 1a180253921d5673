// The thread's message queue. Retrieval order: messages sent from other processes (delivered
// while looking), posted messages, input, WM_QUIT, WM_PAINT, WM_TIMER.
#include "internal.h"
#include "loop_wait.h"

#include "display/display.h"
#include "remote_windows_call.h"

#include <algorithm>
#include <optional>

namespace posix::user
{

namespace
{

// As a window filter, -1 selects only messages that belong to no window.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// What a retrieval accepts; a message must pass both the window test and the range test. A null
// window accepts messages for every window and for none.
struct Filter
{
    HWND hwnd = nullptr;
    UINT min = 0;
    UINT max = 0;

    // The range includes both ends, and 0 to 0 means no limit. Setting both to WM_TIMER selects
    // timers alone.
    bool InRange(UINT msg) const { return (min == 0 && max == 0) || (msg >= min && msg <= max); }
    bool ForWindow(HWND target) const
    {
        if (hwnd == nullptr)
            return true;
        if (hwnd == kThreadOnly)
            return target == nullptr;
        return target == hwnd || IsChild(hwnd, target);
    }
    bool Matches(const MSG& m) const { return InRange(m.message) && ForWindow(m.hwnd); }
};

// Stamps the time and cursor position of this moment: for posted messages that is when they were
// posted, for generated quit, paint and timer messages when they were retrieved.
MSG Make(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return MSG{hwnd, msg, wParam, lParam, GetTickCount(), GetState().cursor};
}

// Takes the oldest match and leaves earlier messages that the filter rejects in place. Without
// `remove` the message is copied and stays queued.
bool TakeFrom(std::deque<MSG>& queue, const Filter& f, bool remove, MSG& out)
{
    auto it = std::find_if(queue.begin(), queue.end(), [&](const MSG& m) { return f.Matches(m); });
    if (it == queue.end())
        return false;
    out = *it;
    if (remove)
        queue.erase(it);
    return true;
}

// Searches depth first, a parent before its children. An invisible window hides its whole subtree
// from the search.
HWND FindPaint(const std::vector<HWND>& list, const Filter& f)
{
    for (HWND h : list)
    {
        Window* w = Find(h);
        if (w == nullptr || !(w->style & WS_VISIBLE))
            continue;
        if (w->hasUpdate && f.ForWindow(h))
            return h;
        if (HWND child = FindPaint(w->children, f))
            return child;
    }
    return nullptr;
}

// One look without waiting. Only posted messages and input are stored in queues; quit, paint and
// timer messages are made up here from state, so their lower priority follows from the order of
// the tests.
bool Retrieve(const Filter& f, bool remove, MSG& out)
{
    State& s = GetState();
    if (TakeFrom(s.posted, f, remove, out) || TakeFrom(s.input, f, remove, out))
        return true;
    // The window filter is not applied to WM_QUIT, only the range. A peek leaves it pending.
    if (s.quitPending && f.InRange(WM_QUIT))
    {
        out = Make(nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0);
        if (remove)
            s.quitPending = false;
        return true;
    }
    if (f.InRange(WM_PAINT))
    {
        // `remove` plays no part: the message comes back on every retrieval until the window's
        // update has been cleared elsewhere.
        if (HWND h = FindPaint(s.topLevel, f); h != nullptr && Showing(h))
        {
            out = Make(h, WM_PAINT, 0, 0);
            return true;
        }
    }
    if (f.InRange(WM_TIMER))
    {
        auto now = Clock::now();
        for (Timer& t : s.timers)
        {
            if (t.due <= now && f.ForWindow(t.hwnd))
            {
                out = Make(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
                // Counted from now, not from the missed due time, so late ticks merge. A 100 ms
                // timer due at 1000 and taken at 1350 gives one message and is next due at 1450. A
                // peek leaves it due.
                if (remove)
                    t.due = now + std::chrono::milliseconds(t.interval);
                return true;
            }
        }
    }
    return false;
}

// Runs what is ready without blocking: requests from other processes, display input. A
// callback can make more ready at once (a connection accepted has its request waiting), and
// all of it comes before posted messages, so look again while anything ran, within a bound
// that a flood of peers cannot turn into a stall.
constexpr int kMaxPumpRounds = 16;

void Pump()
{
    // A timeout of 0 keeps each round from waiting; the loop ends as soon as a round reports that
    // nothing ran.
    for (int round = 0; round < kMaxPumpRounds && posix::loop::WaitWith(0, -1); ++round)
    {
    }
    PumpDisplayInput();
}

// The wait until the next timer this retrieval could take; -1 when there is none. Due timers
// that the filter excludes do not shorten the wait.
int MsUntilNextTimer(const Filter& f)
{
    if (!f.InRange(WM_TIMER))
        return -1;
    std::optional<Clock::time_point> next;
    for (const Timer& t : GetState().timers)
    {
        if (f.ForWindow(t.hwnd) && (!next || t.due < *next))
            next = t.due;
    }
    if (!next)
        return -1;
    // Rounding up matters: with 0.4 ms left, rounding down would give 0 and Get would spin until
    // the timer is due. An overdue timer gives a negative value, clamped to 0 so that it cannot be
    // taken for the -1 of no timer.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 0x7FFFFFFF));
}

void Block(const Filter& f)
{
    // Events the display has already read need no wait; its own buffer goes out first.
    auto& backend = display::Current();
    if (backend.PrepareToWait())
        return;
    // Returning does not promise a message, since other work can end the wait too; Get simply
    // looks again.
    posix::loop::WaitWith(MsUntilNextTimer(f), backend.EventFd());
}

// Pumps before every look, so even a program that only peeks keeps answering other processes. With
// `wait` set it returns only once `out` is filled.
bool Get(MSG& out, const Filter& f, bool remove, bool wait)
{
    for (;;)
    {
        Pump();
        if (Retrieve(f, remove, out))
            return true;
        if (!wait)
            return false;
        Block(f);
    }
}

bool ValidFilterWindow(HWND hwnd)
{
    if (hwnd == nullptr || hwnd == kThreadOnly || Find(hwnd) != nullptr)
        return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

} // namespace

// Drops messages for exactly this window; those for its children, thread messages and a pending
// quit stay.
void PurgeQueue(HWND hwnd)
{
    State& s = GetState();
    std::erase_if(s.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(s.input, [&](const MSG& m) { return m.hwnd == hwnd; });
}

void PostInput(const MSG& msg)
{
    auto& input = GetState().input;
    // Pointer motion coalesces, as on Windows: only the latest position waits in the queue.
    if ((msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) && !input.empty() &&
        input.back().message == msg.message && input.back().hwnd == msg.hwnd)
    {
        // Only the last entry is ever replaced, so a click between two moves keeps all three in
        // order.
        input.back() = msg;
        return;
    }
    input.push_back(msg);
}

} // namespace posix::user

using namespace posix::user;

// Returns -1 for bad arguments, which a loop testing only for nonzero would take for a message.
BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (lpMsg == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!ValidFilterWindow(hWnd))
        return -1;
    Get(*lpMsg, Filter{hWnd, wMsgFilterMin, wMsgFilterMax}, true, true);
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

// PM_NOYIELD changes nothing: there is no other thread to yield to.
BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg)
{
    // A bad argument and an empty queue both return FALSE; the last error tells them apart only
    // for a bad window.
    if (lpMsg == nullptr || !ValidFilterWindow(hWnd))
        return FALSE;
    return Get(*lpMsg, Filter{hWnd, wMsgFilterMin, wMsgFilterMax}, (wRemoveMsg & PM_REMOVE) != 0,
               false)
               ? TRUE
               : FALSE;
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    State& s = GetState();
    if (hWnd == HWND_BROADCAST)
    {
        // One entry for each top-level window of this process; children get none.
        for (HWND h : s.topLevel)
            s.posted.push_back(Make(h, Msg, wParam, lParam));
        return TRUE;
    }
    if (hWnd == nullptr)
        return PostThreadMessageW(GetCurrentThreadId(), Msg, wParam, lParam);
    // Must come before the local lookup, which would reject a handle owned by another process.
    if (IsForeign(hWnd))
    {
        // The host sets the error when it fails.
        return posix::user::PostRemote(hWnd, Msg, wParam, lParam) ? TRUE : FALSE;
    }
    if (FindOrFail(hWnd) == nullptr)
        return FALSE;
    s.posted.push_back(Make(hWnd, Msg, wParam, lParam));
    return TRUE;
}

BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    constexpr DWORD kErrorInvalidThreadId = 1444;
    if (idThread != GetCurrentThreadId())
    {
        SetLastError(kErrorInvalidThreadId);
        return FALSE;
    }
    // Without a window, this message is skipped by retrievals that name one, and DispatchMessageW
    // drops it.
    GetState().posted.push_back(Make(nullptr, Msg, wParam, lParam));
    return TRUE;
}

// Sets a flag instead of queuing, so messages already waiting come out first. A second call
// replaces the exit code.
void WINAPI PostQuitMessage(int nExitCode)
{
    State& s = GetState();
    s.quitPending = true;
    s.quitCode = nExitCode;
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == HWND_BROADCAST)
    {
        // Works on a copy, because a procedure may create, destroy or restack windows and so
        // change the list during the loop.
        for (HWND h : std::vector<HWND>(GetState().topLevel))
            CallProc(h, Msg, wParam, lParam);
        return 0;
    }
    if (IsForeign(hWnd))
    {
        // A failed send also gives 0, the same as a genuine result of 0.
        return posix::user::SendRemote(hWnd, Msg, wParam, lParam, -1).value_or(0);
    }
    if (FindOrFail(hWnd) == nullptr)
        return 0;
    return CallProc(hWnd, Msg, wParam, lParam);
}

// SMTO_ABORTIFHUNG and SMTO_BLOCK need nothing more: the wait already blocks this thread.
LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT,
                                   UINT uTimeout, DWORD_PTR* lpdwResult)
{
    // Cleared first so that every failure path leaves a defined result.
    if (lpdwResult != nullptr)
        *lpdwResult = 0;
    if (IsForeign(hWnd))
    {
        // The limit keeps large values from turning negative as an int: INFINITE becomes
        // 0x7FFFFFFF ms, about 24.8 days.
        auto result = posix::user::SendRemote(
            hWnd, Msg, wParam, lParam, static_cast<int>(std::min<UINT>(uTimeout, 0x7FFFFFFF)));
        if (!result)
            return 0;
        if (lpdwResult != nullptr)
            *lpdwResult = static_cast<DWORD_PTR>(*result);
        return 1;
    }
    if (FindOrFail(hWnd) == nullptr)
        return 0;
    // The timeout does not apply to a window of this process; its procedure runs to the end on
    // this thread.
    LRESULT result = CallProc(hWnd, Msg, wParam, lParam);
    if (lpdwResult != nullptr)
        *lpdwResult = static_cast<DWORD_PTR>(result);
    return 1;
}

BOOL WINAPI InSendMessage()
{
    const auto& stack = GetState().sendStack;
    // Only the innermost call counts, so a nested entry hides what lies beneath it.
    return !stack.empty() && stack.back() ? TRUE : FALSE;
}

// TRUE means a key message was seen, not that a character was posted; key releases never produce
// one.
BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (lpMsg == nullptr)
        return FALSE;
    const UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP)
        return FALSE;
    if (m == WM_KEYUP || m == WM_SYSKEYUP)
        return TRUE;
    const UINT vk = static_cast<UINT>(lpMsg->wParam);
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    char16_t ch = 0;
    // Control wins over Shift. For key C (67), Control gives 3, Shift gives 67 and neither gives
    // 99, a lower-case c.
    if (vk >= 'A' && vk <= 'Z')
        ch = control ? static_cast<char16_t>(vk - 'A' + 1)
                     : static_cast<char16_t>(shift ? vk : vk + ('a' - 'A'));
    else if (vk >= '0' && vk <= '9' && !shift)
        ch = static_cast<char16_t>(vk);
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        ch = static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0));
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
        ch = static_cast<char16_t>(vk == VK_RETURN ? u'\r' : vk);
    // Keys without a mapping above, such as a digit with Shift, leave 0 and post nothing.
    if (ch == 0)
        return TRUE;
    // The character comes next, ahead of anything already posted.
    GetState().posted.push_front(
        Make(lpMsg->hwnd, m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, lpMsg->lParam));
    return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg)
{
    if (lpMsg == nullptr)
        return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0)
    {
        // Only a callback that a live timer names is called.
        auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        const auto& timers = GetState().timers;
        // Window, id and callback must all match. A timer killed after its message was retrieved
        // is therefore dropped, and its stale pointer is never called.
        bool live =
            std::any_of(timers.begin(), timers.end(),
                        [&](const Timer& t) {
                            return t.hwnd == lpMsg->hwnd && t.id == lpMsg->wParam && t.proc == proc;
                        });
        if (live)
            proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
        return 0;
    }
    if (lpMsg->hwnd == nullptr || FindOrFail(lpMsg->hwnd) == nullptr)
        return 0;
    return CallProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}
