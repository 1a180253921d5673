// A fresh headless screen and an empty user32 for each test, and a window procedure that
// records what it receives.
#pragma once

#include "test_display.h"
#include "test_user.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace usertest
{

struct Received
{
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages every recording window received, in order.
inline std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}

// Per-test override: return a value to answer the message, nullopt for DefWindowProcW.
inline std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>& Handler()
{
    static std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;
    return handler;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Log().push_back(Received{hwnd, msg, wParam, lParam});
    if (Handler())
    {
        if (auto answer = Handler()(hwnd, msg, wParam, lParam))
            return *answer;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline constexpr const WCHAR* kClass = u"UserTestClass";

// Messages of one window, in order, restricted to those in `only` when it is not empty.
inline std::vector<UINT> MessagesOf(HWND hwnd, const std::vector<UINT>& only = {})
{
    std::vector<UINT> out;
    for (const Received& r : Log())
    {
        if (r.hwnd == hwnd &&
            (only.empty() || std::find(only.begin(), only.end(), r.msg) != only.end()))
            out.push_back(r.msg);
    }
    return out;
}

class UserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        posixtest::ResetUser();
        posixtest::UseHeadlessDisplay();
        Log().clear();
        Handler() = nullptr;
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    void TearDown() override
    {
        Handler() = nullptr;
        posixtest::ResetUser();
        Log().clear();
    }

    HWND Popup(int x, int y, int w, int h, DWORD style = WS_POPUP, DWORD exStyle = 0)
    {
        return CreateWindowExW(exStyle, kClass, u"", style, x, y, w, h, nullptr, nullptr, nullptr,
                               nullptr);
    }

    // Dispatches everything that is ready now; returns the messages taken.
    std::vector<MSG> Drain()
    {
        std::vector<MSG> taken;
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            taken.push_back(msg);
            if (msg.message == WM_QUIT)
                break;
            DispatchMessageW(&msg);
        }
        return taken;
    }
};

} // namespace usertest
