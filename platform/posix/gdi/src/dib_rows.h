// Uncompressed DIB rows stored straight into a device surface, a row at a time, for the
// common formats; the rest goes through DecodeDib.
#pragma once

#include "dib_info.h"
#include "objects.h"
#include "pixels.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace posix::gdi
{

// The device value of each colour index of a palette DIB in that view; indexes past its
// colour table are black.
std::array<std::uint32_t, 256> PaletteTable(const PixelView& view, const DibInfo& info);

// Rows of 32-bit device pixels, a word each: count copies of one value, and count 8-bit
// indexes through a table.
// Inline: run-length decoding calls them for runs of a few pixels.
inline void FillRow32(std::uint8_t* out, int count, std::uint32_t raw)
{
    for (int x = 0; x < count; ++x)
        std::memcpy(out + 4 * static_cast<std::size_t>(x), &raw, 4);
}
inline void IndexRow32(const BYTE* in, std::uint8_t* out, int count,
                       const std::array<std::uint32_t, 256>& table)
{
    for (int x = 0; x < count; ++x)
        std::memcpy(out + 4 * static_cast<std::size_t>(x), &table[in[x]], 4);
}

// Whether a fast path stores these rows (lines rows from scan line first) into a surface of
// that depth: the formats are common ones and every row is there.
bool DibRowsServed(int bitsPerPixel, const DibInfo& info, std::span<const BYTE> bits, int first,
                   int lines);

// Stores the rows as DecodeDib and StoreDecoded would; only when DibRowsServed.
void StoreDibRows(Surface& surface, const DibInfo& info, std::span<const BYTE> bits, int first,
                  int lines);

} // namespace posix::gdi
