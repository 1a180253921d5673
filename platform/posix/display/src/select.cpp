// Chooses the display backend once, from SPLASHWND_DISPLAY: the first that starts wins.
#include "display/backends.h"
#include "x11/x11.h"

#include "common/diagnostic.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace posix::display
{

namespace
{

constexpr int kMaxScreenSide = 16384;

std::unique_ptr<Backend>& Slot()
{
    static std::unique_ptr<Backend> backend;
    return backend;
}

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
    auto x2 = text.find('x', x1 + 1);
    if (x2 == std::string_view::npos)
        return false;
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

// X11 when a display is reachable, else headless, which always starts. Asked for by name,
// an X11 display that cannot be opened ends the program: falling back to a screen nobody
// sees would hide the mistake.
std::unique_ptr<Backend> Start(const DisplayChoice& choice)
{
    if (!choice.problem.empty())
        Diagnostic(choice.problem);
    if (choice.kind != DisplayChoice::Kind::Headless)
    {
        bool noDisplay = false;
        if (auto backend = CreateX11(noDisplay))
            return backend;
        const char* name = std::getenv("DISPLAY");
        const std::string quoted = Quoted(name != nullptr ? name : "");
        if (noDisplay && choice.kind == DisplayChoice::Kind::X11)
        {
            Diagnostic("SPLASHWND_DISPLAY=x11, but no X display can be opened (DISPLAY=" + quoted +
                       ")");
            std::exit(1);
        }
        if (noDisplay && name != nullptr && *name != '\0')
            Diagnostic("cannot open the X display " + quoted + "; using the headless screen");
    }
    return CreateHeadless(choice.mode);
}

} // namespace

DisplayChoice ParseDisplayChoice(const char* value)
{
    DisplayChoice choice;
    if (value == nullptr || *value == '\0')
        return choice;
    std::string_view text(value);
    if (text == "x11")
    {
        choice.kind = DisplayChoice::Kind::X11;
        return choice;
    }
    choice.kind = DisplayChoice::Kind::Headless;
    if (text == "headless")
        return choice;
    if (text.starts_with("headless:") && ParseMode(text.substr(9), choice.mode))
        return choice;
    choice.mode = ScreenMode{};
    choice.problem = "SPLASHWND_DISPLAY=" + Quoted(text) +
                     " is not understood (use headless, headless:WxHxD with D one of 1, 4, "
                     "8, 16, 24, 32, or x11); using a 1024x768x32 headless screen";
    return choice;
}

void ReplaceCurrent(std::unique_ptr<Backend> backend)
{
    Slot() = std::move(backend);
}

Backend& Current()
{
    auto& backend = Slot();
    if (!backend)
        backend = Start(ParseDisplayChoice(std::getenv("SPLASHWND_DISPLAY")));
    return *backend;
}

} // namespace posix::display
