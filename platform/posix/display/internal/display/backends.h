// The backends the display can start, each in a folder of its own, and the table of them
// that Current() tries (src/backends_*.cpp, the one the build's options pick).
#pragma once

#include "display/display.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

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
    std::string backend; // by name; empty: the first that starts
    ScreenMode mode;     // the headless screen's
    std::string problem; // set when the value was not understood; the defaults apply
};

// A backend by name. create returns null when the backend cannot run here, so that the next
// one is tried; one that SPLASHWND_DISPLAY named may instead end the program, since falling
// back to another would hide the mistake.
struct BackendEntry
{
    std::string_view name;
    std::unique_ptr<Backend> (*create)(const DisplayChoice& choice);
};

// The backends built in, in the order tried; the last, headless, always starts.
std::span<const BackendEntry> Backends();

// The headless backend's entry, which every table ends with.
std::unique_ptr<Backend> StartHeadless(const DisplayChoice& choice);

DisplayChoice ParseDisplayChoice(const char* value);

// Replaces the backend in use (tests), or drops it so the next Current() chooses again; hands
// back the one it replaced.
std::unique_ptr<Backend> ReplaceCurrent(std::unique_ptr<Backend> backend);

} // namespace posix::display
