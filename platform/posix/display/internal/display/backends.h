// The backends display/src/select.cpp can start, each in a folder of its own. A create function
// returns null when its backend cannot run here, so the next one is tried.
#pragma once

#include "display/display.h"

#include <memory>
#include <string>

namespace posix::display
{

struct ScreenMode
{
    int width = 1024;
    int height = 768;
    int bitsPerPixel = 32;
};

std::unique_ptr<Backend> CreateHeadless(const ScreenMode& mode);

// What SPLASHWND_DISPLAY asks for.
struct DisplayChoice
{
    enum class Kind
    {
        Any,
        Headless,
        X11,
    };
    Kind kind = Kind::Any;
    ScreenMode mode;
    std::string problem; // set when the value was not understood; the defaults apply
};

DisplayChoice ParseDisplayChoice(const char* value);

// Replaces the backend in use (tests), or drops it so the next Current() chooses again.
void ReplaceCurrent(std::unique_ptr<Backend> backend);

} // namespace posix::display
