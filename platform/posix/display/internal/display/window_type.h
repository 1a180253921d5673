// What the X11 backend tells a window system about a top-level window, from its traits: pure
// functions, so that every combination of styles can be tried without a server.
#pragma once

#include "display/display.h"

#include <string>
#include <string_view>

namespace posix::display
{

// _NET_WM_WINDOW_TYPE: a top-most popup without a caption is a splash screen; every other
// window (a frame, a dialog, a hidden one) is an ordinary window.
enum class WindowType
{
    Normal,
    Splash,
};

WindowType TypeOf(const WindowTraits& traits);

// Whether taskbars and pagers leave the window out: a splash screen, and a tool window (which
// has no taskbar button on Windows either).
bool SkipsTaskbar(const WindowTraits& traits);

// The class part of WM_CLASS: the class name in Latin-1, as the property's type is; a
// character outside Latin-1 becomes '?'.
std::string ClassHintOf(std::u16string_view className);

} // namespace posix::display
