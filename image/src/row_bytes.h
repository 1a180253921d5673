// Bytes in one row of a DIB's pixels: rows are padded to 4 bytes. In 64 bits, so that the
// sizes outside files announce can be checked before they are used.
#pragma once

#include <cstdint>

namespace image
{

constexpr std::uint64_t DibRowBytes(std::uint64_t nWidth, std::uint64_t nBitCount)
{
    return (nWidth * nBitCount + 31) / 32 * 4;
}

} // namespace image
