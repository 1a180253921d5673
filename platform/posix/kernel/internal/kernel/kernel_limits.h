// The sizes the kernel services accept, so that no input can make them take unbounded memory.
#pragma once

#include "fuzz_limits.h"

#include <cstddef>

namespace posix::kernel
{

// One global memory block (the program's pictures are far smaller; in a fuzz build, room for
// the largest generated file); GlobalAlloc and GlobalReAlloc refuse more (null,
// ERROR_NOT_ENOUGH_MEMORY).
inline constexpr std::size_t kMaxBlockSize =
    bytes::FuzzLimited(std::size_t{1} << 30, std::size_t{64} << 20);

// A settings file larger than this is not read: the defaults apply, as for a missing file.
inline constexpr std::size_t kMaxProfileFileSize = 4u << 20;

} // namespace posix::kernel
