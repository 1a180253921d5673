// The X11 display backend, for select.cpp.
#pragma once

#include "display/display.h"

#include <memory>

namespace posix::display
{

// Starts on the display that DISPLAY names. Null when it cannot: noDisplay is then true when
// no X display could be opened at all, false when one was found but cannot serve (a message
// on standard error says why).
std::unique_ptr<Backend> CreateX11(bool& noDisplay);

} // namespace posix::display
