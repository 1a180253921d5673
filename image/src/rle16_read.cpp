// The 16-colour run-length image reader. The file is read with CFile::Read, and a row record
// longer than what is left of the file is refused before room is taken for it; each row
// record's units are read within the record, so a unit that reaches past the data reads 0 for
// every byte it lacks, and decoded values past the row buffer are dropped. Every block is owned
// by a scope and goes on every way out, an exception's included.
#include "byte_reader.h"
#include "dibapi.h"
#include "locked_block.h"
#include "palette_select.h"
#include "fuzz_limits.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <optional>
#include <span>

namespace
{

constexpr UINT kFileHeaderSize = 12;
constexpr std::uint64_t kRecordSlack = 10; // zero bytes behind a record's data
constexpr size_t kColorCount = 16;
constexpr SIZE_T kInfoBlockSize = sizeof(BITMAPINFOHEADER) + kColorCount * sizeof(RGBQUAD);
constexpr std::uint64_t kLargestBlock = 0xFFFFFFFF; // sizes are 32-bit quantities
// A 12-byte header announces any size, and the blocks are taken before the rows are read:
// pictures are held to 4096 x 4096 pixels' worth, as run-length BMP files are.
constexpr std::uint64_t kLargestPicture = bytes::PictureLimit(std::uint64_t{1} << 24);

constexpr BYTE kEndOfRow = 0x00;
constexpr BYTE kRunFlag = 0x80;
constexpr BYTE kCountMask = 0x7F;

// Black, the eight dark colours, light grey, dark grey, then the seven bright ones.
constexpr RGBQUAD kColors[kColorCount] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
};

// The sizes of one picture's blocks; none for a width or height below 1, a picture larger
// than kLargestPicture, or a size that does not fit in 32 bits.
struct Layout
{
    SIZE_T stride;
    SIZE_T pixelArea;
    SIZE_T rowBuffer;
};

std::optional<Layout> LayoutOf(LONG width, LONG height)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    if (w * h > kLargestPicture)
        return std::nullopt;
    const std::uint64_t stride = 4 * (w / 8 + (w % 8 != 0 ? 1 : 0));
    const std::uint64_t pixelArea = std::max((h + 1) * (w + 1) + 20, h * stride);
    const std::uint64_t rowBuffer = std::max(w + 6, 2 * stride);
    if (pixelArea > kLargestBlock || rowBuffer > kLargestBlock)
        return std::nullopt;
    return Layout{static_cast<SIZE_T>(stride), static_cast<SIZE_T>(pixelArea),
                  static_cast<SIZE_T>(rowBuffer)};
}

// count copies of value from position on, those past the row dropped. Runs are short (at most
// 127), so they go eight bytes a store, not through a block fill that costs more to start
// than to run.
void Fill(std::span<BYTE> row, std::uint64_t position, std::size_t count, BYTE value)
{
    if (position >= row.size())
        return;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, row.size() - position));
    BYTE* out = row.data() + position;
    const std::uint64_t eight = 0x0101010101010101u * value;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        std::memcpy(out + i, &eight, 8);
    for (; i < n; ++i)
        out[i] = value;
}

// Decodes one record's units into the row buffer, from position 0.
void DecodeRow(std::span<const BYTE> record, std::uint64_t length, std::span<BYTE> row)
{
    std::size_t at = 0;
    std::uint64_t position = 0;
    while (at < length)
    {
        const BYTE control = record[at++];
        if (control == kEndOfRow)
            return;
        const unsigned count = control & kCountMask;
        if (control & kRunFlag)
        {
            const BYTE value = at < record.size() ? record[at++] : BYTE{0};
            Fill(row, position, count, value);
        }
        else
        {
            // The values the record holds, then zero for those it lacks.
            const std::size_t have = std::min<std::size_t>(count, record.size() - at);
            if (position < row.size())
                std::memcpy(row.data() + position, record.data() + at,
                            std::min<std::uint64_t>(have, row.size() - position));
            Fill(row, position + have, count - have, 0);
            at += have;
        }
        position += count;
    }
}

// Two values a byte, the left one in the high half; values above 15 are not masked.
void PackRow(std::span<const BYTE> row, std::span<BYTE> out)
{
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<BYTE>((row[2 * k] << 4) | row[2 * k + 1]);
}

bool ReadExactly(CFile* pFile, std::span<BYTE> buffer)
{
    return buffer.empty() ||
           pFile->Read(buffer.data(), static_cast<UINT>(buffer.size())) == buffer.size();
}

// Bytes between the file's position and its end.
ULONGLONG BytesLeft(const CFile* pFile)
{
    const ULONGLONG length = pFile->GetLength();
    const ULONGLONG position = pFile->GetPosition();
    return length > position ? length - position : 0;
}

// Reads one row record into the row buffer, through the record block (grown as records need,
// its slack behind each record's data zeroed); false when the file ends first, the length is
// negative or the block cannot be had. A length longer than the rest of the file is refused
// before any room is taken for it.
bool ReadRow(CFile* pFile, std::optional<image::LockedBlock>& record, std::span<BYTE> row)
{
    BYTE lengthBytes[4];
    if (!ReadExactly(pFile, lengthBytes))
        return false;
    const auto length = bytes::ByteReader(lengthBytes).S32();
    if (!length || *length < 0 || static_cast<ULONGLONG>(*length) > BytesLeft(pFile))
        return false;
    const auto dataSize = static_cast<SIZE_T>(*length);
    const SIZE_T needed = dataSize + kRecordSlack;
    if (!record)
        record.emplace(needed);
    if (!record->Ok() || (record->Bytes().size() < needed && !record->Grow(needed)))
        return false;
    const std::span<BYTE> bytes = record->Bytes().first(needed);
    if (!ReadExactly(pFile, bytes.first(dataSize)))
        return false;
    std::memset(bytes.data() + dataSize, 0, kRecordSlack);
    DecodeRow(bytes, dataSize, row);
    return true;
}

BITMAPINFOHEADER HeaderFor(LONG width, LONG height)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 4;
    header.biCompression = BI_RGB;
    return header;
}

} // namespace

HBITMAP ReadRle16File(CPalette* pPalette, CFile* pFile, BITMAPINFOHEADER* pHeader, RGBQUAD* pColors)
{
    CClientDC dc(AfxGetMainWnd());

    BYTE fileHeader[kFileHeaderSize];
    if (!ReadExactly(pFile, fileHeader))
        return nullptr;
    bytes::ByteReader fields(fileHeader);
    const LONG width = fields.S32().value_or(0);
    const LONG height = fields.S32().value_or(0);
    const std::optional<Layout> layout = LayoutOf(width, height);
    if (!layout)
        return nullptr;

    const image::LockedBlock pixels(layout->pixelArea);
    if (!pixels.Ok())
        return nullptr;
    const image::LockedBlock row(layout->rowBuffer);
    if (!row.Ok())
        return nullptr;

    std::optional<image::LockedBlock> record; // made for the first row record
    // The first record is the top row, the last row of the bottom-up pixel area.
    for (LONG i = 0; i < height; ++i)
    {
        if (!ReadRow(pFile, record, row.Bytes()))
            return nullptr;
        const auto r = static_cast<SIZE_T>(height - 1 - i);
        PackRow(row.Bytes(), pixels.Bytes().subspan(r * layout->stride, layout->stride));
    }

    const image::LockedBlock info(kInfoBlockSize);
    if (!info.Ok())
        return nullptr;
    const BITMAPINFOHEADER header = HeaderFor(width, height);
    const std::span<BYTE> infoBytes = info.Bytes();
    std::memcpy(infoBytes.data(), &header, sizeof header);
    std::memcpy(infoBytes.subspan(sizeof header).data(), kColors, sizeof kColors);
    *pHeader = header;
    std::copy(std::begin(kColors), std::end(kColors), pColors);

    image::ForegroundPalette selection(dc, pPalette);
    return ::CreateDIBitmap(dc.m_hDC, pHeader, CBM_INIT, pixels.Bytes().data(),
                            reinterpret_cast<const BITMAPINFO*>(infoBytes.data()), DIB_RGB_COLORS);
}
