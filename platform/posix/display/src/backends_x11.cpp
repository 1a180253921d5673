// The backends of a build with X11: a reachable X display first, else the headless screen.
#include "display/backends.h"
#include "x11/x11.h"

#include <array>

namespace posix::display
{

std::span<const BackendEntry> Backends()
{
    static constexpr std::array kTable{BackendEntry{"x11", StartX11},
                                       BackendEntry{"headless", StartHeadless}};
    return kTable;
}

} // namespace posix::display
