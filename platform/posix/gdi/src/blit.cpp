// BitBlt and StretchBlt with SRCCOPY, and FillRect. Destination pixels whose source pixels lie
// outside the source surface are left alone. Every stretch mode drops or repeats whole pixels,
// as COLORONCOLOR does: BLACKONWHITE, WHITEONBLACK and HALFTONE do not blend here.
#include "dc_surface.h"
#include "objects.h"
#include "stretch_map.h"

#include "display/row_transfer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

using namespace posix::gdi;
namespace display = posix::display;

namespace
{

struct Edge
{
    int start; // logical coordinate of index 0
    int step;  // +1, or -1 for a negative extent (mirrored)
    int count;
};

Edge EdgeOf(int origin, int extent)
{
    return {origin, extent < 0 ? -1 : 1, std::abs(extent)};
}

// One axis of a copy: the span's source indexes that lie on the source surface [lo, hi).
StretchAxis AxisOf(const Edge& dest, const Edge& source, long long lo, long long hi, bool columns)
{
    const long long n = source.count;
    long long first = source.step > 0 ? lo - source.start : source.start - hi + 1;
    long long last = source.step > 0 ? hi - source.start : source.start - lo + 1;
    first = std::clamp(first, 0LL, n);
    last = std::clamp(last, first, n);
    return {dest.count, source.count,   static_cast<int>(first), static_cast<int>(last),
            columns,    source.step < 0};
}

// Converts raw values between surfaces of different kinds: monochrome sources take the
// destination's text colour for 0 and background colour for 1; monochrome destinations get 1
// where the source shows its background colour.
class PixelConverter
{
public:
    PixelConverter(const DcSurface& dst, const DcObject& dstDc, const DcSurface& src,
                   const DcObject& srcDc)
        : from_(src.view.Codec()), to_(dst.view.Codec()),
          mono_(display::ColorCodec::Palette(
              std::array<COLORREF, 2>{dstDc.attributes.textColor, dstDc.attributes.bkColor})),
          convert_(Choose(dst, src, srcDc))
    {
    }

    bool Identity() const { return convert_.Identity(); }
    const display::RowConverter& Rows() const { return convert_; }

private:
    display::RowConverter Choose(const DcSurface& dst, const DcSurface& src,
                                 const DcObject& srcDc) const
    {
        const bool sameDepth = dst.view.bitsPerPixel == src.view.bitsPerPixel;
        if ((sameDepth && from_.SameAs(to_)) ||
            (src.view.bitsPerPixel != 1 && dst.view.bitsPerPixel != 1))
            return display::RowConverter(from_, to_, sameDepth);
        if (src.view.bitsPerPixel == 1)
            return display::RowConverter(mono_, to_);
        // The source's background colour as the source shows it.
        const COLORREF back =
            DecodeColor(src.view, EncodeColor(src.view, srcDc.attributes.bkColor));
        return display::RowConverter(from_, display::WordOf(back));
    }

    display::ColorCodec from_;
    display::ColorCodec to_;
    display::ColorCodec mono_;
    display::RowConverter convert_;
};

// An unscaled, unmirrored copy between surfaces of one byte-aligned format: whole row spans
// moved with memmove (the source and destination may be the same surface). False when the
// copy is not of that kind.
bool CopyRows(const DcSurface& dst, const Edge& dx, const Edge& dy, const DcSurface& src,
              const Edge& sx, const Edge& sy, const StretchAxis& across, const StretchAxis& down,
              const PixelConverter& convert)
{
    if (!convert.Identity() || dst.view.bitsPerPixel < 8 || dx.step < 0 || dy.step < 0 ||
        sx.step < 0 || sy.step < 0 || across.destCount != across.sourceCount ||
        down.destCount != down.sourceCount)
        return false;
    // The visible span, cut to the destination's clip; the source span follows it.
    int x = dx.start + across.visibleFirst + dst.origin.x;
    int y = dy.start + down.visibleFirst + dst.origin.y;
    int sxv = sx.start + across.visibleFirst + src.origin.x;
    int syv = sy.start + down.visibleFirst + src.origin.y;
    int width = across.visibleEnd - across.visibleFirst;
    int height = down.visibleEnd - down.visibleFirst;
    const int cutLeft = std::max<int>(0, dst.clip.left - x);
    const int cutTop = std::max<int>(0, dst.clip.top - y);
    x += cutLeft;
    sxv += cutLeft;
    width -= cutLeft + std::max<int>(0, x + width - cutLeft - dst.clip.right);
    y += cutTop;
    syv += cutTop;
    height -= cutTop + std::max<int>(0, y + height - cutTop - dst.clip.bottom);
    if (width <= 0 || height <= 0)
        return true;
    const std::size_t bytes = static_cast<std::size_t>(dst.view.bitsPerPixel / 8);
    const bool upward = dst.view.bits.data() == src.view.bits.data() && y > syv;
    for (int j = 0; j < height; ++j)
    {
        const int row = upward ? height - 1 - j : j;
        std::memmove(dst.view.bits.data() + static_cast<std::size_t>(y + row) * dst.view.stride +
                         x * bytes,
                     src.view.bits.data() + static_cast<std::size_t>(syv + row) * src.view.stride +
                         sxv * bytes,
                     width * bytes);
    }
    PresentChange(dst, RECT{x, y, x + width, y + height});
    return true;
}

// A copy of one whole surface onto another of its size and format: the destination comes to
// share the source's pixels instead of copying them (either takes its own copy when it is
// next drawn on). False when the copy is not of that kind.
bool ShareWhole(const DcSurface& dst, const Edge& dx, const Edge& dy, const DcSurface& src,
                const Edge& sx, const Edge& sy, const PixelConverter& convert)
{
    const auto whole = [](const DcSurface& s, const Edge& x, const Edge& y)
    {
        const PixelView& v = s.view;
        return s.storage != nullptr && x.step > 0 && y.step > 0 && x.start + s.origin.x == 0 &&
               y.start + s.origin.y == 0 && x.count == v.width && y.count == v.height &&
               s.clip.left == 0 && s.clip.top == 0 && s.clip.right == v.width &&
               s.clip.bottom == v.height;
    };
    if (!convert.Identity() || !whole(dst, dx, dy) || !whole(src, sx, sy) ||
        dst.view.width != src.view.width || dst.view.height != src.view.height ||
        dst.view.stride != src.view.stride || dst.storage->size() != src.storage->size())
        return false;
    if (dst.storage != src.storage)
        dst.storage->ShareFrom(*src.storage);
    PresentChange(dst, RECT{0, 0, dst.view.width, dst.view.height});
    return true;
}

// A destination column of a stretched copy and the source column it shows.
struct Column
{
    int x;
    int sx;
};

// Consecutive destination columns [x, x + count) showing sourceColumns[first ..].
struct Span
{
    int x;
    std::size_t first;
    int count;
};

BOOL Copy(HDC hdcDest, Edge dx, Edge dy, HDC hdcSrc, Edge sx, Edge sy, DWORD rop)
{
    DcObject* dstDc = LookupDc(hdcDest);
    DcObject* srcDc = LookupDc(hdcSrc);
    if (!dstDc || !srcDc)
    {
        SetError(kErrorInvalidHandle);
        return FALSE;
    }
    if (rop != SRCCOPY)
        return FALSE;
    DcSurface dst;
    DcSurface src;
    if (!SurfaceOf(*dstDc, dst, Access::Read) || !SurfaceOf(*srcDc, src, Access::Read))
        return TRUE; // a window that is not showing: nothing to draw or read
    if (dx.count == 0 || dy.count == 0 || sx.count == 0 || sy.count == 0)
        return TRUE;
    if (ShareWhole(dst, dx, dy, src, sx, sy, PixelConverter(dst, *dstDc, src, *srcDc)))
        return TRUE;
    // Drawn on for real: the destination's own pixels first, then the source's as they are.
    if (!SurfaceOf(*dstDc, dst) || !SurfaceOf(*srcDc, src, Access::Read))
        return FALSE;
    const StretchAxis across =
        AxisOf(dx, sx, src.clip.left - src.origin.x, src.clip.right - src.origin.x, true);
    const StretchAxis down =
        AxisOf(dy, sy, src.clip.top - src.origin.y, src.clip.bottom - src.origin.y, false);
    if (across.visibleFirst >= across.visibleEnd || down.visibleFirst >= down.visibleEnd)
        return TRUE; // the span lies wholly outside the source
    const PixelConverter convert(dst, *dstDc, src, *srcDc);
    if (CopyRows(dst, dx, dy, src, sx, sy, across, down, convert))
        return TRUE;
    const std::vector<int> columns = StretchMap(across);
    const std::vector<int> rows = StretchMap(down);

    // The clips are rectangles, so the columns that land inside both are the same on every
    // row: found once, with the changed rectangle's horizontal extent.
    std::vector<Column> visible;
    RECT changed{dst.clip.right, dst.clip.bottom, dst.clip.left, dst.clip.top};
    for (size_t i = 0; i < columns.size(); ++i)
    {
        if (columns[i] < 0)
            continue;
        const int x = dx.start + dx.step * static_cast<int>(i) + dst.origin.x;
        const int sxv = sx.start + sx.step * columns[i] + src.origin.x;
        if (x < dst.clip.left || x >= dst.clip.right || sxv < src.clip.left ||
            sxv >= src.clip.right)
            continue;
        visible.push_back({x, sxv});
        changed.left = std::min<LONG>(changed.left, x);
        changed.right = std::max<LONG>(changed.right, x + 1);
    }
    // The visible columns as spans of consecutive destination columns, each with its table
    // of source columns.
    std::sort(visible.begin(), visible.end(),
              [](const Column& a, const Column& b) { return a.x < b.x; });
    std::vector<int> sourceColumns;
    std::vector<Span> spans;
    for (const Column& c : visible)
    {
        if (spans.empty() || c.x != spans.back().x + spans.back().count)
            spans.push_back({c.x, sourceColumns.size(), 0});
        sourceColumns.push_back(c.sx);
        ++spans.back().count;
    }
    // The rows shown, in destination order.
    struct Line
    {
        int y;
        int sy;
    };
    std::vector<Line> lines;
    for (size_t j = 0; j < rows.size() && !visible.empty(); ++j)
    {
        if (rows[j] < 0)
            continue;
        const int y = dy.start + dy.step * static_cast<int>(j) + dst.origin.y;
        const int syv = sy.start + sy.step * rows[j] + src.origin.y;
        if (y < dst.clip.top || y >= dst.clip.bottom || syv < src.clip.top ||
            syv >= src.clip.bottom)
            continue;
        lines.push_back({y, syv});
    }
    // When source and destination are one surface, the source rows are read from a copy.
    const std::uint8_t* sourceBits = src.view.bits.data();
    int firstSourceRow = 0;
    std::vector<std::uint8_t> sourceCopy;
    if (dst.view.bits.data() == src.view.bits.data() && !lines.empty())
    {
        const auto [low, high] = std::minmax_element(
            lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.sy < b.sy; });
        firstSourceRow = low->sy;
        const std::size_t stride = static_cast<std::size_t>(src.view.stride);
        const std::uint8_t* begin = src.view.Row(low->sy);
        sourceCopy.assign(begin, begin + stride * static_cast<std::size_t>(high->sy - low->sy + 1));
        sourceBits = sourceCopy.data();
    }
    const display::RowOps& in = src.view.Ops();
    const display::RowOps& out = dst.view.Ops();
    const std::size_t pixelBytes = static_cast<std::size_t>(dst.view.bitsPerPixel / 8);
    const std::uint8_t* lastIn = nullptr;
    const std::uint8_t* lastOut = nullptr;
    bool wrote = false;
    for (const Line& line : lines)
    {
        const std::uint8_t* row =
            sourceBits + static_cast<std::size_t>(line.sy - firstSourceRow) * src.view.stride;
        std::uint8_t* target = dst.view.Row(line.y);
        // A row showing the same source row as the row before is a copy of that row's spans.
        const bool repeat = row == lastIn && pixelBytes > 0;
        for (const Span& span : spans)
        {
            if (repeat)
                std::memcpy(target + pixelBytes * static_cast<std::size_t>(span.x),
                            lastOut + pixelBytes * static_cast<std::size_t>(span.x),
                            pixelBytes * static_cast<std::size_t>(span.count));
            else
                display::TransferColumns(in, row, sourceColumns.data() + span.first, convert.Rows(),
                                         out, target, span.x, span.count);
        }
        lastIn = row;
        lastOut = target;
        wrote = true;
        changed.top = std::min<LONG>(changed.top, line.y);
        changed.bottom = std::max<LONG>(changed.bottom, line.y + 1);
    }
    if (wrote)
        PresentChange(dst, changed);
    return TRUE;
}

} // namespace

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    return Copy(hdc, EdgeOf(x, cx), EdgeOf(y, cy), hdcSrc, EdgeOf(x1, cx), EdgeOf(y1, cy), rop);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop)
{
    return Copy(hdcDest, EdgeOf(xDest, wDest), EdgeOf(yDest, hDest), hdcSrc, EdgeOf(xSrc, wSrc),
                EdgeOf(ySrc, hSrc), rop);
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    const DcObject* dc = LookupDc(hDC);
    const BrushObject* brush = LookupAs<BrushObject>(hbr);
    if (!dc || !lprc || !brush)
        return 0;
    DcSurface surface;
    if (brush->hollow || !SurfaceOf(*dc, surface))
        return 1;
    const RECT area{std::max<LONG>(lprc->left + surface.origin.x, surface.clip.left),
                    std::max<LONG>(lprc->top + surface.origin.y, surface.clip.top),
                    std::min<LONG>(lprc->right + surface.origin.x, surface.clip.right),
                    std::min<LONG>(lprc->bottom + surface.origin.y, surface.clip.bottom)};
    const std::uint32_t raw = EncodeColor(surface.view, brush->color);
    const display::RowOps& ops = surface.view.Ops();
    for (int y = area.top; y < area.bottom; ++y)
        if (area.right > area.left)
            ops.fill(surface.view.Row(y), area.left, area.right - area.left, raw);
    PresentChange(surface, area);
    return 1;
}
