// The backends of a build without X11.
#include "display/backends.h"

#include <array>

namespace posix::display
{

std::span<const BackendEntry> Backends()
{
    static constexpr std::array kTable{BackendEntry{"headless", StartHeadless}};
    return kTable;
}

} // namespace posix::display
