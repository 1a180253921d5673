// Chooses the display backend once, from SPLASHWND_DISPLAY: the one it names, or the first of
// the table that starts.
#include "display/backends.h"

#include "common/diagnostic.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace posix::display
{

namespace
{

// Parses the display setting and owns the current Backend. On first use Current reads the
// variable, ParseDisplayChoice turns it into a choice, and Start tries the backend table, ending
// with a headless screen. ReplaceCurrent swaps the same slot, so a backend installed before the
// first Current call keeps the variable from being read.
constexpr int kMaxScreenSide = 16384;

// A static inside the function is built on first call, so the slot also works during other static
// initialisation.
std::unique_ptr<Backend>& Slot()
{
    static std::unique_ptr<Backend> backend;
    return backend;
}

// The whole text must be one number that fits an int: "32x" fails. out may already be changed when
// this returns false.
bool ParseInt(std::string_view text, int& out)
{
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

bool ParseMode(std::string_view text, ScreenMode& mode)
{
    auto x1 = text.find('x');
    if (x1 == std::string_view::npos)
        return false;
    // For "800x600x16" the separators are at 3 and 7. A further x would land in the depth and fail
    // ParseInt.
    auto x2 = text.find('x', x1 + 1);
    if (x2 == std::string_view::npos)
        return false;
    // Filled locally, so mode stays unchanged on failure.
    ScreenMode m;
    if (!ParseInt(text.substr(0, x1), m.width) ||
        !ParseInt(text.substr(x1 + 1, x2 - x1 - 1), m.height) ||
        !ParseInt(text.substr(x2 + 1), m.bitsPerPixel))
        return false;
    if (m.width < 1 || m.height < 1 || m.width > kMaxScreenSide || m.height > kMaxScreenSide)
        return false;
    switch (m.bitsPerPixel)
    {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        mode = m;
        return true;
    default:
        return false;
    }
}

std::unique_ptr<Backend> Start(const DisplayChoice& choice)
{
    if (!choice.problem.empty())
        Diagnostic(choice.problem);
    for (const BackendEntry& entry : Backends())
    {
        // A named backend is the only one tried; with no name, each is tried in table order until
        // one starts.
        if (!choice.backend.empty() && entry.name != choice.backend)
            continue;
        if (auto backend = entry.create(choice))
            return backend;
    }
    // Also reached when the named backend does not start.
    return CreateHeadless(choice.mode);
}

std::string BackendNames()
{
    // Each name brings its own ", or ", so the result can follow the fixed list in the message
    // directly.
    std::string names;
    for (const BackendEntry& entry : Backends())
        if (entry.name != "headless")
            names += std::string(", or ") + std::string(entry.name);
    return names;
}

} // namespace

std::unique_ptr<Backend> StartHeadless(const DisplayChoice& choice)
{
    return CreateHeadless(choice.mode);
}

DisplayChoice ParseDisplayChoice(const char* value)
{
    DisplayChoice choice;
    if (value == nullptr || *value == '\0')
        return choice;
    std::string_view text(value);
    for (const BackendEntry& entry : Backends())
    {
        if (text == entry.name)
        {
            choice.backend = entry.name;
            return choice;
        }
    }
    // Set before the remaining checks, so text that is not understood also selects headless.
    choice.backend = "headless";
    if (text == "headless")
        return choice;
    // The prefix "headless:" is 9 characters long.
    if (text.starts_with("headless:") && ParseMode(text.substr(9), choice.mode))
        return choice;
    choice.mode = ScreenMode{};
    choice.problem = "SPLASHWND_DISPLAY=" + Quoted(text) +
                     " is not understood (use headless, headless:WxHxD with D one of 1, 4, "
                     "8, 16, 24, 32" +
                     BackendNames() + "); using a 1024x768x32 headless screen";
    return choice;
}

std::unique_ptr<Backend> ReplaceCurrent(std::unique_ptr<Backend> backend)
{
    // The caller receives the former backend, or null if none was set. Passing null makes the next
    // Current call start one afresh.
    return std::exchange(Slot(), std::move(backend));
}

Backend& Current()
{
    auto& backend = Slot();
    if (!backend)
        backend = Start(ParseDisplayChoice(std::getenv("SPLASHWND_DISPLAY")));
    return *backend;
}

} // namespace posix::display
