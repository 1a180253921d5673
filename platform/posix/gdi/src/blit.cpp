// BitBlt and StretchBlt with SRCCOPY, and FillRect. Destination pixels whose source pixels lie
// outside the source surface are left alone. Every stretch mode drops or repeats whole pixels,
// as COLORONCOLOR does: BLACKONWHITE, WHITEONBLACK and HALFTONE do not blend here.
#include "dc_surface.h"
#include "objects.h"
#include "stretch_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace posix::gdi;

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

// Converts one pixel between surfaces of different kinds: monochrome sources take the
// destination's text colour for 0 and background colour for 1; monochrome destinations get 1
// where the source shows its background colour.
class PixelConverter
{
public:
    PixelConverter(const DcSurface& dst, const DcObject& dstDc, const DcSurface& src,
                   const DcObject& srcDc)
        : dst_(dst.view), src_(src.view)
    {
        same_ = dst_.bitsPerPixel == src_.bitsPerPixel &&
                (dst_.bitsPerPixel > 8 || dst_.bitsPerPixel == 1 ||
                 std::equal(dst_.palette.begin(), dst_.palette.end(), src_.palette.begin(),
                            src_.palette.end()));
        monoFore_ = EncodeColor(dst_, dstDc.attributes.textColor);
        monoBack_ = EncodeColor(dst_, dstDc.attributes.bkColor);
        sourceBack_ = DecodeColor(src_, EncodeColor(src_, srcDc.attributes.bkColor));
    }

    // Raw values pass unchanged.
    bool Identity() const { return same_; }

    std::uint32_t operator()(std::uint32_t raw) const
    {
        if (same_)
            return raw;
        if (src_.bitsPerPixel == 1)
            return raw ? monoBack_ : monoFore_;
        if (dst_.bitsPerPixel == 1)
            return DecodeColor(src_, raw) == sourceBack_ ? 1 : 0;
        return EncodeColor(dst_, DecodeColor(src_, raw));
    }

private:
    const PixelView& dst_;
    const PixelView& src_;
    bool same_ = false;
    std::uint32_t monoFore_ = 0;
    std::uint32_t monoBack_ = 0;
    COLORREF sourceBack_ = 0; // the source's background colour as the source shows it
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

// Stretched rows between two distinct 32-bit surfaces of one format. When the columns are
// consecutive and ascending in the destination, as in any unmirrored stretch, a row is a
// tight loop over a table of source columns, and a row showing the same source row as the
// row before is a copy of that row's span.
class RowCopy32
{
public:
    explicit RowCopy32(const std::vector<Column>& columns) : columns_(columns)
    {
        contiguous_ = !columns.empty();
        for (size_t i = 0; i < columns.size() && contiguous_; ++i)
            contiguous_ = columns[i].x == columns[0].x + static_cast<int>(i);
        if (!contiguous_)
            return;
        first_ = static_cast<std::size_t>(columns[0].x);
        for (const Column& c : columns)
            sourceX_.push_back(static_cast<std::uint32_t>(c.sx));
        halving_ = columns.size() > 1;
        for (size_t i = 0; i < columns.size() && halving_; ++i)
            halving_ = columns[i].sx == columns[0].sx + 2 * static_cast<int>(i);
    }

    void operator()(std::uint8_t* out, const std::uint8_t* in)
    {
        if (!contiguous_)
        {
            for (const Column& c : columns_)
                std::memcpy(out + 4 * static_cast<std::size_t>(c.x),
                            in + 4 * static_cast<std::size_t>(c.sx), 4);
            return;
        }
        std::uint8_t* span = out + 4 * first_;
        if (in == lastIn_)
            std::memcpy(span, lastSpan_, 4 * sourceX_.size());
        else if (halving_)
            EveryOther(span, in + 4 * std::size_t{sourceX_[0]}, sourceX_.size());
        else
            for (std::size_t i = 0; i < sourceX_.size(); ++i)
                std::memcpy(span + 4 * i, in + 4 * std::size_t{sourceX_[i]}, 4);
        lastIn_ = in;
        lastSpan_ = span;
    }

private:
    // Every other pixel of a row, a loop the compiler vectorises with a fixed stride.
    static void EveryOther(std::uint8_t* out, const std::uint8_t* in, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(out + 4 * i, in + 8 * i, 4);
    }

    const std::vector<Column>& columns_;
    bool contiguous_ = false;
    bool halving_ = false; // source columns two apart, as when halving
    std::size_t first_ = 0;
    std::vector<std::uint32_t> sourceX_;
    const std::uint8_t* lastIn_ = nullptr;
    const std::uint8_t* lastSpan_ = nullptr;
};

struct Write
{
    int x;
    int y;
    std::uint32_t raw;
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
    // When source and destination are one surface, everything is read first; otherwise each
    // pixel goes straight to its place, with no list of writes as large as the picture.
    const bool sameSurface = dst.view.bits.data() == src.view.bits.data();
    const bool plain32 = convert.Identity() && dst.view.bitsPerPixel == 32 && !sameSurface;
    RowCopy32 rowCopy(visible);
    std::vector<Write> writes;
    bool wrote = false;
    for (size_t j = 0; j < rows.size() && !visible.empty(); ++j)
    {
        if (rows[j] < 0)
            continue;
        const int y = dy.start + dy.step * static_cast<int>(j) + dst.origin.y;
        const int syv = sy.start + sy.step * rows[j] + src.origin.y;
        if (y < dst.clip.top || y >= dst.clip.bottom || syv < src.clip.top ||
            syv >= src.clip.bottom)
            continue;
        if (plain32)
            rowCopy(dst.view.bits.data() + static_cast<std::size_t>(y) * dst.view.stride,
                    src.view.bits.data() + static_cast<std::size_t>(syv) * src.view.stride);
        else
            for (const Column& c : visible)
            {
                const std::uint32_t raw = convert(ReadRaw(src.view, c.sx, syv));
                if (sameSurface)
                    writes.push_back({c.x, y, raw});
                else
                    WriteRaw(dst.view, c.x, y, raw);
            }
        wrote = true;
        changed.top = std::min<LONG>(changed.top, y);
        changed.bottom = std::max<LONG>(changed.bottom, y + 1);
    }
    for (const Write& w : writes)
        WriteRaw(dst.view, w.x, w.y, w.raw);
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
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            WriteRaw(surface.view, x, y, raw);
    PresentChange(surface, area);
    return 1;
}
