// GetDIBits: a device bitmap's pixels as a DIB of 1, 4, 8, 16, 24 or 32 bpp (16 and 32 also
// with bit fields, 4 and 8 also run-length encoded, as Windows drivers that support it do),
// and the sizing call that completes a header. 1, 4 and
// 8 bpp use the standard tables, whatever palette the DC holds, as Windows does.
#include "dc_surface.h"
#include "hooks.h"
#include "display/pixel_format.h"
#include "display/row_transfer.h"
#include "objects.h"
#include "pixels.h"
#include "rle_encode.h"
#include "system_palette.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace posix::gdi;
namespace display = posix::display;

namespace
{

constexpr size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);

bool IsDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// What a DIB of the requested format makes of the bitmap's raw values, and how its rows
// are laid out. 8 bpp matches the channel cells' centres, which suits the colour cube; a
// palette bitmap read at its own depth keeps its indexes, and a 32-bpp bitmap read as 8-8-8 at
// 32 bpp comes back as it is, its unused byte too.
struct DibTarget
{
    DibTarget(const PixelView& source, int bitCount, std::span<const COLORREF> table,
              const std::array<DWORD, 3>& masks)
        : from(source.Codec()),
          to(bitCount <= 8
                 ? display::ColorCodec::Palette(table, bitCount == 8)
                 : display::ColorCodec::Masks({masks[0], masks[1], masks[2]}, bitCount == 32)),
          convert(from, to, source.bitsPerPixel == bitCount)
    {
    }

    display::ColorCodec from;
    display::ColorCodec to;
    display::RowConverter convert;
};

// The run-length stream of lines [0, cLines) (bottom-up); the sizing call reports its size.
// The bits call needs start 0 and a biSizeImage of 0 (trusted) or at least the stream's size;
// rows go straight into the bits where they surely fit, else by way of a row's room, and a
// stream that turns out larger is refused with the rows that fitted written.
int RunLengthBits(BITMAPINFOHEADER& header, const PixelView& view, const DibTarget& target,
                  UINT start, UINT cLines, LPVOID lpvBits)
{
    const LONG height = header.biHeight;
    const UINT lines = lpvBits ? std::min(cLines, static_cast<UINT>(height)) : height;
    if (lpvBits && start != 0)
    {
        SetError(kErrorInvalidParameter);
        return 0;
    }
    // Each row's indexes a byte each, then encoded.
    const auto width = static_cast<std::size_t>(header.biWidth);
    const int shown = std::min<int>(header.biWidth, view.width);
    std::vector<BYTE> row(width);
    const RunLengthEncoder encoder(header.biCompression == BI_RLE4);
    const display::RowOps& bytes = display::RowOpsFor(8);
    auto* const out = static_cast<BYTE*>(lpvBits);
    const std::size_t limit = header.biSizeImage; // 0: the caller vouches for the room
    const std::size_t room = RunLengthEncoder::RowRoom(width);
    std::vector<BYTE> scratch;
    // The rows of an 8-bit bitmap that spans the width are its indexes as they are.
    const bool asStored = target.convert.Identity() && view.Ops().bitsPerPixel == 8 &&
                          static_cast<std::size_t>(shown) == width;
    std::size_t used = 0;
    for (UINT line = 0; line < lines; ++line)
    {
        const int y = static_cast<int>(height) - 1 - static_cast<int>(line);
        std::span<const BYTE> indexes = row;
        if (y >= 0 && y < view.height && asStored)
            indexes = {view.Row(y), width};
        else if (y >= 0 && y < view.height)
        {
            std::fill(row.begin() + shown, row.end(), BYTE{0});
            display::TransferRow(view.Ops(), view.Row(y), 0, target.convert, bytes, row.data(), 0,
                                 shown);
        }
        else
            std::fill(row.begin(), row.end(), BYTE{0});
        if (out == nullptr)
        {
            used += encoder.RowSize(indexes);
            continue;
        }
        const bool direct = limit == 0 || limit - used >= room;
        if (!direct && scratch.empty())
            scratch.resize(room);
        BYTE* const at = direct ? out + used : scratch.data();
        const std::size_t n = encoder.EncodeRow(indexes, at);
        if (!direct)
        {
            if (n > limit - used)
            {
                SetError(kErrorInvalidParameter);
                return 0;
            }
            std::memcpy(out + used, at, n);
        }
        used += n;
    }
    if (out == nullptr)
    {
        header.biSizeImage = static_cast<DWORD>(used == 0 ? RunLengthEncoder::kEmptyStream : used);
        return 1;
    }
    if (used == 0 && limit != 0 && limit < RunLengthEncoder::kEmptyStream)
    {
        SetError(kErrorInvalidParameter);
        return 0;
    }
    header.biSizeImage = static_cast<DWORD>(RunLengthEncoder::EndStream(out, used));
    return static_cast<int>(lines);
}

} // namespace

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage)
{
    BitmapObject* bitmap = LookupAs<BitmapObject>(hbm);
    if (!LookupDc(hdc) || !bitmap)
    {
        SetError(kErrorInvalidHandle);
        return 0;
    }
    if (!lpbmi || usage != DIB_RGB_COLORS || lpbmi->bmiHeader.biSize < kInfoHeaderSize)
    {
        SetError(kErrorInvalidParameter);
        return 0;
    }
    BITMAPINFOHEADER& header = lpbmi->bmiHeader;
    Surface& surface = bitmap->surface;
    if (header.biBitCount == 0)
    {
        // Only a query of the bitmap's own format, with no colour table or masks.
        if (lpvBits)
            return 0;
        header.biWidth = surface.width;
        header.biHeight = surface.height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(surface.bitsPerPixel);
        // 16 (5-6-5, as Windows display drivers report it) and 32 bpp come as bit fields.
        header.biCompression =
            surface.bitsPerPixel >= 16 && surface.bitsPerPixel != 24 ? BI_BITFIELDS : BI_RGB;
        header.biSizeImage = static_cast<DWORD>(
            posix::display::RowStride(static_cast<size_t>(surface.width),
                                      static_cast<size_t>(surface.bitsPerPixel)) *
            surface.height);
        header.biXPelsPerMeter = 0;
        header.biYPelsPerMeter = 0;
        header.biClrUsed = 0;
        header.biClrImportant = 0;
        return 1;
    }
    const int bitCount = header.biBitCount;
    const bool fields = header.biCompression == BI_BITFIELDS;
    const bool runLength = (header.biCompression == BI_RLE8 && bitCount == 8) ||
                           (header.biCompression == BI_RLE4 && bitCount == 4);
    if (!IsDepth(bitCount) || (header.biCompression != BI_RGB && !fields && !runLength) ||
        (fields && bitCount != 16 && bitCount != 32) || header.biWidth <= 0 ||
        header.biHeight == 0 || (runLength && header.biHeight < 0))
    {
        SetError(kErrorInvalidParameter);
        return 0;
    }
    const LONG width = header.biWidth;
    const LONG height = std::abs(header.biHeight);
    const size_t stride =
        posix::display::RowStride(static_cast<size_t>(width), static_cast<size_t>(bitCount));

    // The colour table (or the masks of a 40-byte header) sits right after biSize bytes.
    std::span<const COLORREF> table;
    if (bitCount <= 8)
        table = surface.bitsPerPixel == bitCount && bitCount != 1
                    ? ViewOf(std::as_const(surface)).palette
                    : StandardTable(bitCount);
    const bool masksAfterHeader = fields && header.biSize == kInfoHeaderSize;
    const size_t extra =
        table.size() * sizeof(RGBQUAD) + (masksAfterHeader ? 3 * sizeof(DWORD) : 0);
    const std::span<BYTE> info(reinterpret_cast<BYTE*>(lpbmi), header.biSize + extra);
    const std::span<BYTE> slots = info.subspan(header.biSize);
    std::array<DWORD, 3> masks = bitCount == 16
                                     ? std::array<DWORD, 3>{0x7C00, 0x03E0, 0x001F}
                                     : std::array<DWORD, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    if (fields)
    {
        // Masks follow a 40-byte header and open the larger ones: offset 40 either way.
        const std::span<BYTE> maskBytes = info.subspan(kInfoHeaderSize, sizeof masks);
        std::array<DWORD, 3> given{};
        std::memcpy(given.data(), maskBytes.data(), sizeof given);
        if (given[0] || given[1] || given[2])
            masks = given;
        else
        {
            if (bitCount == 16)
                masks = {0xF800, 0x07E0, 0x001F};
            std::memcpy(maskBytes.data(), masks.data(), sizeof masks);
        }
    }
    for (size_t i = 0; i < table.size(); ++i)
    {
        const COLORREF c = table[i];
        slots[i * 4] = GetBValue(c);
        slots[i * 4 + 1] = GetGValue(c);
        slots[i * 4 + 2] = GetRValue(c);
        slots[i * 4 + 3] = 0;
    }
    header.biClrUsed = 0;
    const PixelView view = ViewOf(std::as_const(surface));
    const DibTarget target(view, bitCount, table, masks);
    if (runLength)
        return RunLengthBits(header, view, target, start, cLines, lpvBits);
    header.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));
    if (!lpvBits)
    {
        const auto reportsNoSize = InstalledHooks().reportsNoSize;
        if (reportsNoSize && reportsNoSize())
            header.biSizeImage = 0; // Win32 allows it for uncompressed DIBs
        return 1;
    }

    if (start >= static_cast<UINT>(height))
        return 0;
    const UINT lines = std::min(cLines, static_cast<UINT>(height) - start);
    const std::span<BYTE> out(static_cast<BYTE*>(lpvBits), stride * lines);
    const bool topDown = header.biHeight < 0;
    const display::RowOps& rowOps = display::RowOpsFor(bitCount);
    // The pixels the bitmap has, then zero to the row's end.
    const int shown = std::min<int>(width, view.width);
    const std::size_t shownBytes =
        static_cast<std::size_t>(shown) * static_cast<std::size_t>(bitCount) / 8;
    for (UINT line = 0; line < lines; ++line)
    {
        const int scan = static_cast<int>(start + line);
        const int y = topDown ? scan : static_cast<int>(height) - 1 - scan;
        const std::span<BYTE> row = out.subspan(line * stride, stride);
        if (y < 0 || y >= view.height)
        {
            std::fill(row.begin(), row.end(), BYTE{0});
            continue;
        }
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(shownBytes), row.end(), BYTE{0});
        display::TransferRow(view.Ops(), view.Row(y), 0, target.convert, rowOps, row.data(), 0,
                             shown);
    }
    return static_cast<int>(lines);
}
