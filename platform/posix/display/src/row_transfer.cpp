// Row transfers. A 32-bit destination row is itself an array of raw values: pieces are loaded
// and converted in it, with no buffer between; so is an aligned 32-bit source row, stored from
// as it is when converting would not change what the destination keeps. One byte-aligned layout
// on both sides with nothing to convert is a copy of bytes, and indexes through a palette's
// table are looked up as they are taken apart, in one pass.
#include "display/row_transfer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace posix::display
{
namespace
{

// load(done, n, raws): raw values of the destination's format for n pixels from done.
template <typename Load>
void Transfer(Load load, const RowOps& to, std::uint8_t* out, int dx, int count)
{
    std::uint32_t piece[kRowPiece];
    for (int done = 0; done < count; done += kRowPiece)
    {
        const int n = std::min(kRowPiece, count - done);
        std::uint32_t* raws =
            RowIsWords(to.bitsPerPixel)
                ? reinterpret_cast<std::uint32_t*>(out + 4 * static_cast<std::size_t>(dx + done))
                : piece;
        load(done, n, raws);
        if (raws == piece)
            to.store(piece, out, dx + done, n);
    }
}

} // namespace

void TransferRow(const RowOps& from, const std::uint8_t* in, int sx, const RowConverter& convert,
                 const RowOps& to, std::uint8_t* out, int dx, int count)
{
    if (count <= 0)
        return;
    const int bits = from.bitsPerPixel;
    if (convert.Identity() && bits == to.bitsPerPixel && bits % 8 == 0)
    {
        const auto bytes = static_cast<std::size_t>(bits / 8);
        std::memcpy(out + bytes * static_cast<std::size_t>(dx),
                    in + bytes * static_cast<std::size_t>(sx),
                    bytes * static_cast<std::size_t>(count));
        return;
    }
    const std::uint8_t* first = in + 4 * static_cast<std::size_t>(sx);
    if (RowIsWords(bits) && convert.KeepsLowBits(to.bitsPerPixel) &&
        reinterpret_cast<std::uintptr_t>(first) % alignof(std::uint32_t) == 0)
    {
        to.store(reinterpret_cast<const std::uint32_t*>(first), out, dx, count);
        return;
    }
    if (const std::uint32_t* table = convert.IndexTable(); table && from.loadIndexed)
    {
        Transfer([&](int done, int n, std::uint32_t* raws)
                 { from.loadIndexed(in, sx + done, n, table, raws); },
                 to, out, dx, count);
        return;
    }
    Transfer(
        [&](int done, int n, std::uint32_t* raws)
        {
            from.load(in, sx + done, n, raws);
            convert.Convert(raws, n, raws);
        },
        to, out, dx, count);
}

void TransferColumns(const RowOps& from, const std::uint8_t* in, const int* columns,
                     const RowConverter& convert, const RowOps& to, std::uint8_t* out, int dx,
                     int count)
{
    Transfer(
        [&](int done, int n, std::uint32_t* raws)
        {
            from.loadColumns(in, columns + done, n, raws);
            convert.Convert(raws, n, raws);
        },
        to, out, dx, count);
}

} // namespace posix::display
