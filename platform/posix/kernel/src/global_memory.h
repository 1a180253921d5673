// The global memory blocks, as the kernel's other parts see them.
#pragma once

#include <cstddef>

namespace posix::kernel
{

// Blocks allocated and not yet freed.
std::size_t LiveGlobalBlockCount();

} // namespace posix::kernel
