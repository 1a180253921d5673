// Run-length pictures far larger than the fuzzer's inputs. The input describes a picture
// compactly, its dimensions and its stream as records each repeated a counted number of times,
// and the readers read the real bytes, written out as they ask for them: rows of millions of
// runs, deltas to the far edge and headers of 2^31 pixels are tried, not only what fits in a
// few KB. The first byte chooses the form: an RLE8 or RLE4 BMP file for ReadBmpFile, the same
// bits for CreateDIBitmap directly, or a 16-colour run-length file for ReadRle16File; and with
// its top bit the size: up to 24 MB, or else up to 64 KB, so that most inputs stay quick.
#include "dibapi.h"
#include "fuzz_support.h"
#include "memory_file.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

namespace
{

using namespace fuzzing;

// The expanded stream's size: room for 12 Mi two-byte runs, enough to carry a row's column
// past 2^31 with runs of 171 pixels or more.
constexpr std::size_t kMaxExpanded = std::size_t{24} << 20;
// The expansion of an input without the size bit: rows of tens of thousands of runs.
constexpr std::size_t kModerateExpanded = std::size_t{64} << 10;
// Of the mutants that ask for the large size, the share that keeps it.
constexpr unsigned kLargeOneIn = 2;
// Room in front of the stream for the file's headers and colour table, and behind it for the
// end of bitmap.
constexpr std::size_t kHeaderRoom = 14 + sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
constexpr std::size_t kTailRoom = 2;

enum class Form
{
    Rle8File,
    Rle4File,
    DirectBits, // CreateDIBitmap of the header and bits, no file reader in front
    Rle16File,
};

// The first byte's choices.
struct Mode
{
    Form form;
    bool fourBits;    // DirectBits: BI_RLE4 rather than BI_RLE8
    bool topDown;     // a negative height
    bool noEnd;       // no end of bitmap after the records
    bool zeroSize;    // biSizeImage 0 rather than the stream's size
    bool smallScreen; // an 8-bit display rather than a 32-bit one
    bool large;       // up to kMaxExpanded bytes rather than kModerateExpanded
};

Mode ModeOf(std::uint8_t b)
{
    return {static_cast<Form>(b & 3),
            (b & 4) != 0,
            (b & 8) != 0,
            (b & 16) != 0,
            (b & 32) != 0,
            (b & 64) != 0,
            (b & 128) != 0};
}

// A count or a dimension. Most bytes are their own small value; four mark a larger one: a power
// of two up to 2^31 give or take a byte, a 16-bit value or any 32-bit value. Large values stay
// rare, so most inputs expand to little and the fuzzer keeps its pace.
std::uint32_t SizeFrom(CInput& input)
{
    const std::uint8_t tag = input.Byte();
    switch (tag)
    {
    case 0xFC:
    case 0xFD:
    {
        const std::uint32_t power = std::uint32_t{1} << (input.Byte() & 31);
        const std::uint32_t near = input.Byte();
        return tag == 0xFC ? power + near : power - near;
    }
    case 0xFE:
        return input.Byte() | std::uint32_t{input.Byte()} << 8;
    case 0xFF:
        return input.Dword();
    default:
        return tag;
    }
}

// A block made once and kept: a fresh zeroed block of up to 24 MB for every input would cost
// more than most inputs' own work. Block 0 holds the patterns of a stream's pieces, block 1 a
// 16-colour file's row record or the bits written out for CreateDIBitmap.
std::span<BYTE> Block(std::size_t which)
{
    static std::vector<BYTE> s_blocks[2];
    std::vector<BYTE>& block = s_blocks[which];
    if (block.empty())
        block.resize(kHeaderRoom + kMaxExpanded + kTailRoom);
    return block;
}

// Expanded bytes in a block, after room kept in front for a header, never more than the limit.
class CStream
{
public:
    CStream(std::span<BYTE> block, std::size_t front, std::size_t limit)
        : m_block(block), m_front(front), m_limit(std::min(limit, kMaxExpanded))
    {
    }

    std::size_t Room() const { return m_limit - m_size; }
    std::size_t Size() const { return m_size; }

    // The record's bytes repeat times, or as many whole times as there is room for; the copy
    // doubles, so that millions of records take a few block copies.
    void Repeat(std::span<const BYTE> record, std::uint64_t repeat)
    {
        if (record.empty())
            return;
        const std::size_t total =
            static_cast<std::size_t>(std::min<std::uint64_t>(repeat, Room() / record.size())) *
            record.size();
        if (total == 0)
            return;
        std::memmove(m_block.data() + m_front + m_size, record.data(), record.size());
        RepeatInPlace(m_block.subspan(m_front + m_size, total), record.size());
        m_size += total;
    }

    // The room in front, for the length, and the record after it.
    std::span<BYTE> Front() { return m_block.first(m_front); }
    std::span<const BYTE> Whole() const { return m_block.first(m_front + m_size); }
    void Clear() { m_size = 0; }

    // Fills out with copies of its first period bytes, doubling the copied part at each step.
    static void RepeatInPlace(std::span<BYTE> out, std::size_t period)
    {
        for (std::size_t filled = period; filled < out.size();)
        {
            const std::size_t count = std::min(filled, out.size() - filled);
            std::memcpy(out.data() + filled, out.data(), count);
            filled += count;
        }
    }

private:
    std::span<BYTE> m_block;
    std::size_t m_front;
    std::size_t m_limit;
    std::size_t m_size = 0;
};

// A stream as pieces, each a pattern repeated: the pattern is kept once, and the bytes are
// written out only where they are asked for, so that a reader which copies a 24 MB file or
// stops early pays for that alone. A header may go in front once the stream is known.
class CPieces
{
public:
    explicit CPieces(std::size_t limit) : m_limit(std::min(limit, kMaxExpanded)) {}

    std::size_t Room() const { return m_size < m_limit ? m_limit - m_size : 0; }
    std::size_t StreamSize() const { return m_size; }
    std::size_t Size() const { return m_front.size() + m_size; }

    // The pattern repeat times, or as many whole times as there is room for.
    void Repeat(std::span<const BYTE> pattern, std::uint64_t repeat)
    {
        if (pattern.empty())
            return;
        const std::uint64_t times = std::min<std::uint64_t>(repeat, Room() / pattern.size());
        if (times != 0)
            Append(pattern, static_cast<std::size_t>(times) * pattern.size());
    }
    void Add(std::span<const BYTE> bytes) { Repeat(bytes, 1); }
    void AddDword(std::uint32_t value)
    {
        const BYTE bytes[] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                              static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
        Add(bytes);
    }
    // Past the limit: the end of bitmap after a stream that filled it.
    void AddTail(std::span<const BYTE> bytes) { Append(bytes, bytes.size()); }
    void SetFront(std::span<const BYTE> bytes) { m_front.assign(bytes.begin(), bytes.end()); }

    // The bytes from position on, as many as out holds.
    void CopyOut(std::size_t position, std::span<BYTE> out) const
    {
        if (out.empty())
            return;
        if (position < m_front.size())
        {
            const std::size_t count = std::min(out.size(), m_front.size() - position);
            std::memcpy(out.data(), m_front.data() + position, count);
            out = out.subspan(count);
            position += count;
        }
        if (out.empty())
            return;
        position -= m_front.size();
        auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), position,
                                      [](std::size_t at, const Piece& p) { return at < p.at; });
        for (--piece; !out.empty(); ++piece)
        {
            const std::span<const BYTE> pattern = Pattern(*piece);
            const std::size_t offset = position - piece->at;
            const std::size_t count = std::min(out.size(), piece->size - offset);
            // The rest of the pattern the position falls in, then whole patterns.
            const std::size_t head = std::min(count, pattern.size() - offset % pattern.size());
            std::memcpy(out.data(), pattern.data() + offset % pattern.size(), head);
            if (count > head)
            {
                const std::span<BYTE> whole = out.subspan(head, count - head);
                std::memcpy(whole.data(), pattern.data(), std::min(whole.size(), pattern.size()));
                CStream::RepeatInPlace(whole, pattern.size());
            }
            out = out.subspan(count);
            position += count;
        }
    }

private:
    struct Piece
    {
        std::size_t at;      // where in the stream it starts
        std::size_t pattern; // where in the block its pattern lies
        std::size_t patternSize;
        std::size_t size;
    };

    std::span<const BYTE> Pattern(const Piece& piece) const
    {
        return m_patterns.subspan(piece.pattern, piece.patternSize);
    }
    void Append(std::span<const BYTE> pattern, std::size_t size)
    {
        // Never more pattern bytes than stream bytes, so the block always has room.
        std::memmove(m_patterns.data() + m_patternsUsed, pattern.data(), pattern.size());
        m_pieces.push_back({m_size, m_patternsUsed, pattern.size(), size});
        m_patternsUsed += pattern.size();
        m_size += size;
    }

    std::span<BYTE> m_patterns = Block(0);
    std::size_t m_patternsUsed = 0;
    std::vector<Piece> m_pieces;
    std::vector<BYTE> m_front;
    std::size_t m_limit;
    std::size_t m_size = 0;
};

// A file read from pieces, as the readers see a file on disk.
class CPiecesFile : public CFile
{
public:
    explicit CPiecesFile(const CPieces& pieces) : m_pieces(pieces) {}

    UINT Read(void* lpBuf, UINT nCount) override
    {
        const std::size_t count = std::min<std::size_t>(nCount, m_pieces.Size() - m_nPosition);
        if (count != 0)
            m_pieces.CopyOut(m_nPosition, {static_cast<BYTE*>(lpBuf), count});
        m_nPosition += count;
        return static_cast<UINT>(count);
    }
    void Write(const void*, UINT) override { Fail("a reader wrote to its file"); }
    ULONGLONG GetLength() const override { return m_pieces.Size(); }
    ULONGLONG GetPosition() const override { return m_nPosition; }
    void Close() override {}

private:
    const CPieces& m_pieces;
    std::size_t m_nPosition = 0;
};

std::vector<BYTE> Copy(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

// RLE8 or RLE4 records until the input ends: encoded runs, ends of line, deltas, absolute
// runs, ends of bitmap and raw bytes.
void RunLengthStream(CInput& input, bool fourBits, bool noEnd, CPieces& stream)
{
    while (stream.Room() > 0 && !input.Empty())
    {
        const std::uint8_t op = input.Byte();
        const std::uint32_t repeat = SizeFrom(input);
        std::vector<BYTE> record;
        switch (op % 6)
        {
        case 0:
            record = {input.Byte(), input.Byte()};
            break;
        case 1:
            record = {0, 0};
            break;
        case 2:
            record = {0, 2, input.Byte(), input.Byte()};
            break;
        case 3:
        {
            const std::uint8_t pixels = input.Byte();
            const std::size_t bytes = fourBits ? (pixels + 1u) / 2 : pixels;
            record = {0, pixels};
            const std::vector<BYTE> indexes = Copy(input.Take(bytes));
            record.insert(record.end(), indexes.begin(), indexes.end());
            record.resize(2 + ((bytes + 1) & ~std::size_t{1}));
            break;
        }
        case 4:
            record = {0, 1};
            break;
        default:
            record = Copy(input.Take(input.Byte()));
            break;
        }
        stream.Repeat(record, std::max<std::uint32_t>(repeat, 1));
    }
    if (!noEnd)
    {
        const BYTE end[] = {0, 1};
        stream.AddTail(end);
    }
}

BITMAPINFOHEADER HeaderOf(const Mode& mode, bool fourBits, LONG width, LONG height,
                          std::size_t streamSize, DWORD colors)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    // Negated through unsigned arithmetic: -2^31 stays itself, as a header may say.
    header.biHeight =
        mode.topDown ? static_cast<LONG>(0u - static_cast<std::uint32_t>(height)) : height;
    header.biPlanes = 1;
    header.biBitCount = fourBits ? 4 : 8;
    header.biCompression = fourBits ? BI_RLE4 : BI_RLE8;
    header.biSizeImage = mode.zeroSize ? 0 : static_cast<DWORD>(streamSize);
    header.biClrUsed = colors;
    return header;
}

// A colour table of 256 distinct entries, made once.
const std::array<RGBQUAD, 256>& Colors()
{
    static const std::array<RGBQUAD, 256> s_colors = []
    {
        std::array<RGBQUAD, 256> colors{};
        for (std::size_t i = 0; i < colors.size(); ++i)
            colors[i] = {static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 13),
                         static_cast<BYTE>(255 - i), 0};
        return colors;
    }();
    return s_colors;
}

// The bitmap a call made is of the size its header says. Its pixels are not read back: that
// is the plain targets' work, and at these sizes it would be most of the generator's.
void CheckBitmap(HBITMAP hBitmap, LONG width, LONG height)
{
    BITMAP bm{};
    Check(::GetObjectW(hBitmap, sizeof bm, &bm) != 0, "GetObjectW refused a bitmap the call made");
    Check(bm.bmWidth == width && static_cast<std::uint64_t>(bm.bmHeight) ==
                                     static_cast<std::uint64_t>(std::llabs(height)),
          "the bitmap is not the header's size");
    ::DeleteObject(hBitmap);
}

void ReadBmp(CInput& input, const Mode& mode, bool fourBits, LONG width, LONG height)
{
    const std::uint8_t colorByte = input.Byte();
    const DWORD colors = fourBits ? colorByte % 17 : colorByte;
    const DWORD tableSize = colors ? colors : (fourBits ? 16 : 256);
    const DWORD offBits = 14 + sizeof(BITMAPINFOHEADER) + tableSize * sizeof(RGBQUAD);
    CPieces stream(mode.large ? kMaxExpanded : kModerateExpanded);
    RunLengthStream(input, fourBits, mode.noEnd, stream);

    const BITMAPINFOHEADER header =
        HeaderOf(mode, fourBits, width, height, stream.StreamSize(), colors);
    const DWORD fileSize = static_cast<DWORD>(offBits + stream.StreamSize());
    const DWORD reserved = 0;
    BYTE front[kHeaderRoom];
    BYTE* at = front;
    const auto put = [&](const void* data, std::size_t size)
    {
        std::memcpy(at, data, size);
        at += size;
    };
    put("BM", 2);
    put(&fileSize, 4);
    put(&reserved, 4);
    put(&offBits, 4);
    put(&header, sizeof header);
    put(Colors().data(), tableSize * sizeof(RGBQUAD));
    stream.SetFront({front, at});

    CPiecesFile file(stream);
    BITMAPINFO bmi{};
    RGBQUAD readColors[256]{};
    CString message;
    if (const HBITMAP hBitmap = ReadBmpFile(nullptr, &file, &bmi, readColors, &message, TRUE))
        CheckBitmap(hBitmap, bmi.bmiHeader.biWidth, bmi.bmiHeader.biHeight);
    else
        Check(!message.IsEmpty(), "a refused file gave no message");
}

void CreateDirect(CInput& input, const Mode& mode, LONG width, LONG height)
{
    CPieces stream(mode.large ? kMaxExpanded : kModerateExpanded);
    RunLengthStream(input, mode.fourBits, mode.noEnd, stream);
    // The bits in memory, as CreateDIBitmap takes them.
    const std::span<BYTE> bits = Block(1).first(std::max<std::size_t>(stream.Size(), 1));
    bits[0] = 0;
    stream.CopyOut(0, bits.first(stream.Size()));
    BYTE info[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)];
    const BITMAPINFOHEADER header = HeaderOf(mode, mode.fourBits, width, height, stream.Size(), 0);
    std::memcpy(info, &header, sizeof header);
    std::memcpy(info + sizeof header, Colors().data(), sizeof(RGBQUAD) * Colors().size());
    const HDC hDC = ::GetDC(nullptr);
    const HBITMAP hBitmap =
        ::CreateDIBitmap(hDC, &header, CBM_INIT, bits.data(),
                         reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, hDC);
    if (hBitmap)
        CheckBitmap(hBitmap, width, height);
}

// A 16-colour run-length file: a 12-byte header, then row records, each a 32-bit length and
// its units (runs, literal units, ends of row). A record's length is what it holds, or one the
// input states.
void ReadRle16(CInput& input, const Mode& mode, LONG width, LONG height)
{
    const std::size_t limit = mode.large ? kMaxExpanded : kModerateExpanded;
    CPieces file(limit);
    file.AddDword(static_cast<DWORD>(width));
    file.AddDword(static_cast<DWORD>(height));
    file.AddDword(input.Dword());
    // The record's length is written in front of its units when it is closed.
    CStream record(Block(1), 4, limit);
    const auto close = [&](std::optional<std::uint32_t> length, std::uint64_t repeat)
    {
        const std::uint32_t stated = length.value_or(static_cast<std::uint32_t>(record.Size()));
        std::memcpy(record.Front().data(), &stated, 4);
        file.Repeat(record.Whole(), std::max<std::uint64_t>(repeat, 1));
        record.Clear();
    };
    while (file.Room() > 0 && !input.Empty())
    {
        const std::uint8_t op = input.Byte();
        const std::uint32_t repeat = SizeFrom(input);
        std::vector<BYTE> unit;
        switch (op % 5)
        {
        case 0:
            unit = {static_cast<BYTE>(0x80 | input.Byte()), input.Byte()};
            break;
        case 1:
            unit = {0};
            break;
        case 2:
        {
            const std::uint8_t count = input.Byte() & 0x7F;
            unit = {count};
            const std::vector<BYTE> values = Copy(input.Take(count));
            unit.insert(unit.end(), values.begin(), values.end());
            break;
        }
        case 3:
            close(std::nullopt, repeat);
            continue;
        default:
            close(SizeFrom(input), repeat);
            continue;
        }
        record.Repeat(unit, std::max<std::uint32_t>(repeat, 1));
    }
    if (record.Size() != 0)
        close(std::nullopt, 1);

    CPiecesFile view(file);
    BITMAPINFOHEADER header{};
    RGBQUAD colors[16]{};
    if (const HBITMAP hBitmap = ReadRle16File(nullptr, &view, &header, colors))
        CheckBitmap(hBitmap, header.biWidth, header.biHeight);
}

} // namespace

#ifdef SPLASHWND_LIBFUZZER
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// libFuzzer's own mutations; but a large input costs a hundred small ones, so of the mutants
// with the large-size bit only one in kLargeOneIn keeps it, and the others try the same records
// at the moderate size.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (size != 0 && ModeOf(data[0]).large && seed % kLargeOneIn != 0)
        data[0] &= 0x7F;
    return size;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CInput input({data, size});
    const Mode mode = ModeOf(input.Byte());
    const auto width = static_cast<LONG>(SizeFrom(input));
    const auto height = static_cast<LONG>(SizeFrom(input));
    UseDisplay(mode.smallScreen ? 8 : 32);

    const Live before = LiveNow();
    switch (mode.form)
    {
    case Form::Rle8File:
    case Form::Rle4File:
    {
        ReadBmp(input, mode, mode.form == Form::Rle4File, width, height);
        break;
    }
    case Form::DirectBits:
        CreateDirect(input, mode, width, height);
        break;
    case Form::Rle16File:
        ReadRle16(input, mode, width, height);
        break;
    }
    Check(LiveNow() == before, "a picture left an object alive");
    EndInput();
    return 0;
}
