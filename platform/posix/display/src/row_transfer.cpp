// Row transfers. A 32-bit destination row is itself an array of raw values: pieces are loaded
// and converted in it, with no buffer between.
#include "display/row_transfer.h"

#include <algorithm>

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
    // Indexes through a table are looked up as they are taken apart, in one pass.
    if (const std::uint32_t* table = convert.IndexTable(); table && from.loadIndexed)
        Transfer([&](int done, int n, std::uint32_t* raws)
                 { from.loadIndexed(in, sx + done, n, table, raws); },
                 to, out, dx, count);
    else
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
