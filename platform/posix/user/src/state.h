// user32's state for this process: classes, windows, the queue, timers and hooks. One thread
// uses it, so it is one struct with no locks. Objects are named by handles and looked up here;
// a window's record outlives no handle lookup, so code holds HWNDs, not Window pointers,
// across any call into a window procedure.
#pragma once

#include "windows.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace posix::user
{

using Clock = std::chrono::steady_clock;

struct WindowClass
{
    ATOM atom = 0;
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::u16string menuName; // empty with menuId 0: none
    WORD menuId = 0;
    int windows = 0;
};

struct Window
{
    HWND hwnd = nullptr;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr; // WS_CHILD windows only
    HWND owner = nullptr;  // top-level windows only
    HMENU menu = nullptr;  // top-level windows only
    LONG_PTR id = 0;       // child windows: the control id passed as hMenu
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    RECT rect{};   // window rectangle in the parent's client coordinates (screen: top-level)
    RECT client{}; // client rectangle in the same coordinates
    std::vector<HWND> children; // front first
    bool enabled = true;
    bool destroying = false;
    bool hasUpdate = false;
    bool eraseUpdate = false;
    RECT update{}; // update region's bounds, client coordinates
};

struct Timer
{
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    Clock::time_point due;
};

struct Hook
{
    HHOOK handle = nullptr;
    int kind = 0;
    HOOKPROC proc = nullptr;
};

struct State
{
    std::map<ATOM, std::unique_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    std::unordered_map<std::uint32_t, std::unique_ptr<Window>> windows;
    std::uint32_t nextSerial = 1;
    std::vector<HWND> topLevel; // z-order, front first; top-most windows lead

    HWND active = nullptr;
    HWND focus = nullptr;

    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quitPending = false;
    int quitCode = 0;

    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 1;

    std::vector<Hook> hooks; // most recent first
    std::uint32_t nextHook = 1;

    std::vector<bool> sendStack; // true: handling a message sent from another process
    POINT cursor{};
    BYTE keys[256]{}; // bit 0x80: down
};

State& GetState();

// The live window of this process that hwnd names, or null (no error set).
Window* Find(HWND hwnd);
// As Find, but sets ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* FindOrFail(HWND hwnd);
bool IsForeign(HWND hwnd);

// Where a message comes from: this thread, or another process through the host endpoint, in
// which case InSendMessage is TRUE while the procedure runs.
enum class Sender
{
    ThisThread,
    OtherProcess,
};

// The window procedure call every path goes through. 0 for an unknown window.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                 Sender sender = Sender::ThisThread);

// Sends WM_SIZE with the window's state (minimized, maximized or restored) and client size.
void SendSize(HWND hwnd, const Window& w);

// Screen coordinates of a window's client origin / window origin.
POINT ClientOrigin(const Window& w);
RECT ScreenRect(const Window& w);
RECT ScreenClient(const Window& w);
HWND TopLevelOf(HWND hwnd);
bool Showing(HWND hwnd);

} // namespace posix::user
