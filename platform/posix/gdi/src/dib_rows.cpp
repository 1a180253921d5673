// DIB rows to device surfaces. Rows are top-down in the surface and bottom-up or top-down in
// the DIB.
#include "dib_rows.h"

#include "pixels.h"

#include "display/row_transfer.h"

#include <algorithm>

namespace posix::gdi
{

// Copies uncompressed DIB rows into a surface through one colour conversion, built once per call
// from the DIB's codec to the surface's. DibRowsReadable has to pass first, because StoreDibRows
// checks neither the range nor the length of the bits. The bits begin with the row of scan line
// first, not with the DIB's own first row.
display::ColorCodec DibCodec(const DibInfo& info)
{
    if (info.bitCount <= 8)
        return display::ColorCodec::Palette(info.colors);
    return display::ColorCodec::Masks({info.masks[0], info.masks[1], info.masks[2]},
                                      info.bitCount == 32 && info.compression == BI_RGB);
}

bool DibRowsReadable(const DibInfo& info, std::span<const BYTE> bits, int first, int lines)
{
    if (!DecodableSize(info))
        return false;
    if (first < 0 || lines < 0 || first > info.height ||
        bits.size() / info.Stride() <
            static_cast<std::size_t>(std::min(lines, info.height - first)))
    {
        SetError(kErrorInvalidParameter);
        return false;
    }
    return true;
}

void StoreDibRows(Surface& surface, const DibInfo& info, std::span<const BYTE> bits, int first,
                  int lines)
{
    lines = std::min(lines, info.height - first);
    const std::size_t stride = info.Stride();
    const PixelView view = ViewOf(surface);
    const display::ColorCodec from = DibCodec(info);
    const display::ColorCodec to = view.Codec();
    const display::RowConverter convert(from, to);
    const display::RowOps& in = display::RowOpsFor(info.bitCount);
    const display::RowOps& out = view.Ops();
    const int width = std::min(surface.width, info.width);
    for (int row = 0; row < lines; ++row)
    {
        const int scan = first + row;
        const int y = info.topDown ? scan : info.height - 1 - scan;
        // In a bottom-up DIB y falls as row grows, so later rows may still fit; stopping here
        // would lose them.
        if (y >= surface.height)
            continue;
        display::TransferRow(in, bits.data() + stride * static_cast<std::size_t>(row), 0, convert,
                             out, view.Row(y), 0, width);
    }
}

} // namespace posix::gdi
