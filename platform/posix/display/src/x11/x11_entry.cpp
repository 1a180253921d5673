// The X11 backend's entry in the table of backends.
#include "common/diagnostic.h"
#include "x11/x11.h"

#include <cstdlib>
#include <string>

namespace posix::display
{

// Asked for by name, an X11 display that cannot be opened ends the program: falling back to
// a screen nobody sees would hide the mistake.
std::unique_ptr<Backend> StartX11(const DisplayChoice& choice)
{
    bool noDisplay = false;
    if (auto backend = CreateX11(noDisplay))
        return backend;
    const char* name = std::getenv("DISPLAY");
    const std::string quoted = Quoted(name != nullptr ? name : "");
    if (noDisplay && !choice.backend.empty())
    {
        Diagnostic("SPLASHWND_DISPLAY=x11, but no X display can be opened (DISPLAY=" + quoted +
                   ")");
        std::exit(1);
    }
    if (noDisplay && name != nullptr && *name != '\0')
        Diagnostic("cannot open the X display " + quoted + "; using the headless screen");
    return nullptr;
}

} // namespace posix::display
