// Placeholder until the resource table is generated from SplashWnd.rc.
#include "common/resources.h"

namespace posix::res
{

std::span<const Resource> ModuleResources() { return {}; }

} // namespace posix::res
