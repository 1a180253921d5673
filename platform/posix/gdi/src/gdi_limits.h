// The sizes the GDI accepts, so that no header can make it take unbounded memory. Beyond them
// the call fails as on Windows when memory runs out: null or 0, with the error set.
#pragma once

#include "windows.h"

#include "fuzz_limits.h"

namespace posix::gdi
{

// The width and the height of a DIB, in pixels.
inline constexpr LONG kMaxDimension = 1 << 16;
// The pixels of one bitmap or DC surface, in bytes (64 Mi pixels at 32 bits per pixel; a fuzz
// build's picture limit at 32 bits per pixel).
inline constexpr long long kMaxSurfaceBytes =
    4 * static_cast<long long>(bytes::PictureLimit(std::uint64_t{64} * 1024 * 1024));
// The pixels of a DIB decoded at once: no more than the largest surface can take.
inline constexpr long long kMaxDecodedPixels = kMaxSurfaceBytes / 4;

} // namespace posix::gdi
