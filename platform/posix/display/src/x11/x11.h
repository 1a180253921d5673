// The X11 display backend, for the table of backends.
#pragma once

#include "display/backends.h"

#include <memory>

namespace posix::display
{

// Starts on the display that DISPLAY names. Null when it cannot: noDisplay is then true when
// no X display could be opened at all, false when one was found but cannot serve (a message
// on standard error says why).
std::unique_ptr<Backend> CreateX11(bool& noDisplay);

// CreateX11 as the table's entry: null when no display can be opened, unless the choice
// named X11.
std::unique_ptr<Backend> StartX11(const DisplayChoice& choice);

} // namespace posix::display
