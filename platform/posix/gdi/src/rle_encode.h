// BI_RLE8 / BI_RLE4 encoding of palette indexes.
#pragma once

#include "windef.h"

#include <span>
#include <vector>

namespace posix::gdi
{

// Encodes rows of indexes, a byte each (the first row added is the bottom one), as a
// run-length stream: encoded runs for repeated pixels, absolute runs for the rest (each row the
// shorter way), end of line after each row but the last, end of bitmap at the end.
class RunLengthEncoder
{
public:
    explicit RunLengthEncoder(bool fourBits) : m_bFourBits(fourBits) {}

    void AddRow(std::span<const BYTE> row);
    std::vector<BYTE> Finish();

private:
    bool m_bFourBits;
    bool m_bAnyRow = false;
    std::vector<BYTE> m_out;
};

} // namespace posix::gdi
