// What the user32 source files share with each other (not a seam).
#pragma once

#include "state.h"

#include <string_view>

namespace posix::user
{

// Classes
WindowClass* FindClass(LPCWSTR name); // name or MAKEINTATOM
bool SameName(std::u16string_view a, std::u16string_view b);
std::u16string_view View(LPCWSTR s);

bool IsDesktop(HWND hwnd);

// Geometry: the client rectangle a window rectangle leaves for these styles.
RECT ClientFromWindow(const RECT& window, DWORD style, DWORD exStyle, bool menu);
LRESULT HitTest(const Window& w, POINT screen);

// Showing, z-order, activation and focus
void SyncDisplay(HWND hwnd);
void RemoveFromDisplay(HWND hwnd);
void InvalidateUncovered(const RECT& screen, HWND except);
void RaiseTopLevel(HWND hwnd);
bool ActivateWindow(HWND hwnd);
HWND SetFocusTo(HWND hwnd);
void AfterHidden(HWND hwnd);
void InvalidateAll(HWND hwnd, bool erase);
// Tells GDI's window DCs where their windows now are, after a window moved, showed, hid or went.
void RefreshWindowDcs();
// Has GDI tell the windows when a realization changes the system palette.
void ListenForPaletteChanges();
bool DoShowWindow(HWND hwnd, int cmd);

// Hooks
bool CbtHook(int code, WPARAM wParam, LPARAM lParam); // true: the hook vetoes

// Queue and timers
void KillWindowTimers(HWND hwnd);
void PurgeQueue(HWND hwnd);
void PostInput(const MSG& msg);

// Menus
void DestroyMenuOf(HMENU menu);

// Input from the display, turned into queued messages.
void PumpDisplayInput();

} // namespace posix::user
