// BI_RLE8 / BI_RLE4 encoding of palette indexes.
#pragma once

#include "windef.h"

#include <cstddef>
#include <span>

namespace posix::gdi
{

// Encodes rows of indexes, a byte each (the first row encoded is the bottom one), as a
// run-length stream: encoded runs for repeated pixels, absolute runs for the rest (each row the
// shorter way), end of line after each row. The stream's last end of line becomes its end of
// bitmap (EndStream); a stream of no rows is an end of bitmap alone.
class RunLengthEncoder
{
public:
    explicit RunLengthEncoder(bool fourBits) : m_bFourBits(fourBits) {}

    // The most bytes a row of that many pixels takes, its end of line included.
    static std::size_t RowRoom(std::size_t pixels) { return 2 * pixels + 16; }

    // The row's bytes into room of at least RowRoom(row.size()); returns how many.
    std::size_t EncodeRow(std::span<const BYTE> row, BYTE* room) const;
    // What EncodeRow would return, nothing written.
    std::size_t RowSize(std::span<const BYTE> row) const;

    // Turns the end of line that ends a stream of used bytes into its end of bitmap; with no
    // rows (used 0) writes the end of bitmap at stream. Returns the stream's size.
    static std::size_t EndStream(BYTE* stream, std::size_t used);
    static constexpr std::size_t kEmptyStream = 2;

private:
    bool m_bFourBits;
};

} // namespace posix::gdi
