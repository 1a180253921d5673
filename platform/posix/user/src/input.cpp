// Display input to queued messages: keys to the focus window (else to the active window, as
// system keys), buttons and motion to the window under the pointer.
#include "internal.h"

#include "display/display.h"

using namespace posix::user;

namespace
{

using posix::display::InputEvent;

// Turns display events into posted window messages and keeps the key and cursor state in State.
// PumpDisplayInput hands each event to DisplayLost, Key or Pointer. Key and Pointer record the new
// state before they look for a target, so it stays current even when no window takes the event.
// Pointer also asks the target where it was hit and may activate its top-level window before the
// message is posted.
LPARAM KeyLParam(bool altDown, bool wasDown, bool up)
{
    DWORD bits = 1; // repeat count
    // Bit 29 tells that Alt is held, bit 30 that the key was down before, bit 31 that it is being
    // released. A release without Alt gives 0xC0000001.
    if (altDown)
        bits |= 1u << 29;
    if (wasDown)
        bits |= 1u << 30;
    if (up)
        bits |= 1u << 31;
    return static_cast<LPARAM>(bits);
}

WPARAM MouseKeys()
{
    const BYTE* k = GetState().keys;
    WPARAM flags = 0;
    if (k[VK_LBUTTON] & 0x80)
        flags |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80)
        flags |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80)
        flags |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80)
        flags |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80)
        flags |= MK_CONTROL;
    return flags;
}

void SetKey(UINT vk, bool down)
{
    BYTE* k = GetState().keys;
    k[vk & 0xFF] = down ? 0x80 : 0;
    // The left and right variants also write the generic code, which MouseKeys and callers of
    // GetKeyState look at.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        k[VK_SHIFT] = k[vk & 0xFF];
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        k[VK_CONTROL] = k[vk & 0xFF];
    if (vk == VK_LMENU || vk == VK_RMENU)
        k[VK_MENU] = k[vk & 0xFF];
}

void Key(const InputEvent& e)
{
    State& s = GetState();
    const bool up = e.kind == InputEvent::Kind::KeyUp;
    // This must be read before SetKey overwrites it; it is what tells an auto-repeated press from
    // a first one.
    const bool wasDown = (s.keys[e.virtualKey & 0xFF] & 0x80) != 0;
    SetKey(e.virtualKey, !up);
    HWND target = s.focus != nullptr ? s.focus : s.active;
    if (target == nullptr)
        return;
    const bool system =
        e.altDown || e.virtualKey == VK_MENU || e.virtualKey == VK_F10 || s.focus == nullptr;
    UINT msg = up ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    PostInput(MSG{target, msg, e.virtualKey, KeyLParam(e.altDown, wasDown || up, up),
                  GetTickCount(), s.cursor});
}

UINT ButtonMessage(int button, bool down, bool client)
{
    UINT base = button == 3 ? WM_RBUTTONDOWN : button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    if (!down)
        base += 1;
    // Each non-client button message lies the same distance below its client twin, 0x201 - 0xA1 =
    // 0x160. A right button release is 0x204 + 1 = 0x205 in the client area and 0xA5 outside it.
    return client ? base : base - (WM_LBUTTONDOWN - WM_NCLBUTTONDOWN);
}

UINT ButtonKey(int button)
{
    return button == 3 ? VK_RBUTTON : button == 2 ? VK_MBUTTON : VK_LBUTTON;
}

void Pointer(const InputEvent& e)
{
    State& s = GetState();
    s.cursor = e.screen;
    const bool isButton = e.kind != InputEvent::Kind::Motion;
    const bool down = e.kind == InputEvent::Kind::ButtonDown;
    if (isButton)
        SetKey(ButtonKey(e.button), down);
    HWND target = WindowFromPoint(e.screen);
    if (target == nullptr || !IsWindowEnabled(target))
        return;
    const LRESULT hit =
        SendMessageW(target, WM_NCHITTEST, 0,
                     MAKELPARAM(static_cast<WORD>(e.screen.x), static_cast<WORD>(e.screen.y)));
    const bool client = hit == HTCLIENT;
    UINT msg =
        isButton ? ButtonMessage(e.button, down, client) : (client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE);
    if (down)
    {
        HWND top = TopLevelOf(target);
        Window* t = Find(top);
        // The window is asked about activation only on a press, when its top-level window is not
        // yet active and does not refuse activation by style.
        if (t != nullptr && top != s.active && !(t->exStyle & WS_EX_NOACTIVATE))
        {
            LRESULT how = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                       MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
            if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT)
                ActivateWindow(top);
            // The two "eat" replies swallow the click: activation may have happened, but no button
            // message is posted.
            if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT)
                return;
        }
        // The procedures run above can destroy the target, so it is looked up again before
        // anything is posted to it.
        if (Find(target) == nullptr)
            return;
    }
    POINT at = e.screen;
    WPARAM wParam = static_cast<WPARAM>(hit);
    // Client messages carry client coordinates and the held buttons; non-client ones keep screen
    // coordinates and carry the hit code.
    if (client)
    {
        ScreenToClient(target, &at);
        wParam = MouseKeys();
    }
    PostInput(MSG{target, msg, wParam, MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)),
                  GetTickCount(), e.screen});
}

// Without its display the program cannot go on: its message loop ends as if asked to quit,
// so the program winds down (and leaves no endpoint behind).
void DisplayLost()
{
    constexpr int kExitDisplayLost = 1;
    PostQuitMessage(kExitDisplayLost);
}

} // namespace

namespace posix::user
{

void PumpDisplayInput()
{
    display::Current().ReadEvents(
        [](const InputEvent& e)
        {
            if (e.kind == InputEvent::Kind::DisplayLost)
                DisplayLost();
            else if (e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp)
                Key(e);
            else
                Pointer(e);
        });
}

} // namespace posix::user

SHORT WINAPI GetKeyState(int nVirtKey)
{
    return (GetState().keys[nVirtKey & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}
