// The row operations of each pixel layout. Byte-aligned layouts move whole words or bytes;
// 24 bits go four pixels (three words) at a time where the row allows, so nothing past the
// pixels asked for is read or written.
#include "display/pixel_rows.h"

#include <cstddef>
#include <cstring>

namespace posix::display
{
namespace
{

using std::size_t;

// 1 and 4 bits: the leftmost pixel in the high bits of a byte.
template <int kBits> struct Packed
{
    static constexpr int kPerByte = 8 / kBits;
    static constexpr unsigned kMask = (1u << kBits) - 1;
    static constexpr bool kIndexes = true;

    static unsigned Shift(size_t x)
    {
        return 8 - kBits * (static_cast<unsigned>(x % kPerByte) + 1);
    }

    static std::uint32_t Get(const std::uint8_t* row, size_t x)
    {
        return (row[x / kPerByte] >> Shift(x)) & kMask;
    }
    static void Put(std::uint8_t* row, size_t x, std::uint32_t raw)
    {
        std::uint8_t& byte = row[x / kPerByte];
        const unsigned shift = Shift(x);
        byte = static_cast<std::uint8_t>((byte & ~(kMask << shift)) | ((raw & kMask) << shift));
    }

    // map(value) for each pixel: those up to a byte boundary one by one, then a whole byte's
    // pixels at a time.
    template <typename Map>
    static void LoadMapped(const std::uint8_t* row, int x, int count, std::uint32_t* out, Map map)
    {
        int i = 0;
        for (; i < count && (x + i) % kPerByte != 0; ++i)
            out[i] = map(Get(row, static_cast<size_t>(x + i)));
        const std::uint8_t* bytes = row + static_cast<size_t>(x + i) / kPerByte;
        for (; i + kPerByte <= count; i += kPerByte)
        {
            const unsigned byte = *bytes++;
            for (int k = 0; k < kPerByte; ++k)
                out[i + k] = map((byte >> (8 - kBits * (k + 1))) & kMask);
        }
        for (; i < count; ++i)
            out[i] = map(Get(row, static_cast<size_t>(x + i)));
    }
    static void Load(const std::uint8_t* row, int x, int count, std::uint32_t* raws)
    {
        LoadMapped(row, x, count, raws, [](std::uint32_t value) { return value; });
    }
    static void LoadIndexed(const std::uint8_t* row, int x, int count, const std::uint32_t* table,
                            std::uint32_t* out)
    {
        LoadMapped(row, x, count, out, [table](std::uint32_t value) { return table[value]; });
    }
    static void Store(const std::uint32_t* raws, std::uint8_t* row, int x, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(row, static_cast<size_t>(x + i), raws[i]);
    }
    static void Fill(std::uint8_t* row, int x, int count, std::uint32_t raw)
    {
        // The pixels up to a byte boundary one by one, whole bytes at once, then the tail.
        int i = 0;
        for (; i < count && (x + i) % kPerByte != 0; ++i)
            Put(row, static_cast<size_t>(x + i), raw);
        std::uint8_t byte = 0;
        for (int k = 0; k < kPerByte; ++k)
            byte = static_cast<std::uint8_t>((byte << kBits) | (raw & kMask));
        const int whole = (count - i) / kPerByte;
        if (whole > 0)
            std::memset(row + static_cast<size_t>(x + i) / kPerByte, byte,
                        static_cast<size_t>(whole));
        i += whole * kPerByte;
        for (; i < count; ++i)
            Put(row, static_cast<size_t>(x + i), raw);
    }
};

// 8, 16 and 32 bits: a pixel is an unsigned integer of its size.
template <typename T> struct Whole
{
    static constexpr bool kIndexes = sizeof(T) == 1;
    static T Get(const std::uint8_t* row, size_t x)
    {
        T value;
        std::memcpy(&value, row + x * sizeof(T), sizeof(T));
        return value;
    }

    static void Load(const std::uint8_t* row, int x, int count, std::uint32_t* raws)
    {
        if constexpr (sizeof(T) == 4)
            std::memcpy(raws, row + static_cast<size_t>(x) * 4, static_cast<size_t>(count) * 4);
        else
            for (int i = 0; i < count; ++i)
                raws[i] = Get(row, static_cast<size_t>(x + i));
    }
    static void LoadIndexed(const std::uint8_t* row, int x, int count, const std::uint32_t* table,
                            std::uint32_t* out)
    {
        for (int i = 0; i < count; ++i)
            out[i] = table[Get(row, static_cast<size_t>(x + i))];
    }
    static void Store(const std::uint32_t* raws, std::uint8_t* row, int x, int count)
    {
        if constexpr (sizeof(T) == 4)
            std::memmove(row + static_cast<size_t>(x) * 4, raws, static_cast<size_t>(count) * 4);
        else
            for (int i = 0; i < count; ++i)
            {
                const auto value = static_cast<T>(raws[i]);
                std::memcpy(row + static_cast<size_t>(x + i) * sizeof(T), &value, sizeof(T));
            }
    }
    static void Fill(std::uint8_t* row, int x, int count, std::uint32_t raw)
    {
        if constexpr (sizeof(T) == 1)
            std::memset(row + x, static_cast<int>(raw & 0xFF), static_cast<size_t>(count));
        else
        {
            const auto value = static_cast<T>(raw);
            for (int i = 0; i < count; ++i)
                std::memcpy(row + static_cast<size_t>(x + i) * sizeof(T), &value, sizeof(T));
        }
    }
};

// 24 bits, B,G,R.
struct Triple
{
    static constexpr bool kIndexes = false;
    static std::uint32_t Get(const std::uint8_t* p)
    {
        return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    }
    static std::uint32_t Get(const std::uint8_t* row, size_t x) { return Get(row + 3 * x); }
    static void Put(std::uint8_t* p, std::uint32_t raw)
    {
        p[0] = static_cast<std::uint8_t>(raw);
        p[1] = static_cast<std::uint8_t>(raw >> 8);
        p[2] = static_cast<std::uint8_t>(raw >> 16);
    }

    static void StoreWord(std::uint8_t* p, std::uint32_t word) { std::memcpy(p, &word, 4); }

    // Four pixels are three whole words, taken apart and put together with shifts.
    static void Load(const std::uint8_t* row, int x, int count, std::uint32_t* raws)
    {
        const std::uint8_t* in = row + 3 * static_cast<size_t>(x);
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            std::uint32_t w[3];
            std::memcpy(w, in + 3 * static_cast<size_t>(i), sizeof w);
            raws[i] = w[0] & 0xFFFFFF;
            raws[i + 1] = (w[0] >> 24) | ((w[1] & 0xFFFF) << 8);
            raws[i + 2] = (w[1] >> 16) | ((w[2] & 0xFF) << 16);
            raws[i + 3] = w[2] >> 8;
        }
        for (; i < count; ++i)
            raws[i] = Get(in + 3 * static_cast<size_t>(i));
    }
    static void Store(const std::uint32_t* raws, std::uint8_t* row, int x, int count)
    {
        std::uint8_t* out = row + 3 * static_cast<size_t>(x);
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const std::uint32_t a = raws[i] & 0xFFFFFF, b = raws[i + 1] & 0xFFFFFF,
                                c = raws[i + 2] & 0xFFFFFF, d = raws[i + 3] & 0xFFFFFF;
            // Word by word: one 12-byte copy from a stack array would be put together there
            // and read back wider than it was written, which stalls.
            std::uint8_t* at = out + 3 * static_cast<size_t>(i);
            StoreWord(at, a | (b << 24));
            StoreWord(at + 4, (b >> 8) | (c << 16));
            StoreWord(at + 8, (c >> 16) | (d << 8));
        }
        for (; i < count; ++i)
            Put(out + 3 * static_cast<size_t>(i), raws[i]);
    }
    static void Fill(std::uint8_t* row, int x, int count, std::uint32_t raw)
    {
        for (int i = 0; i < count; ++i)
            Put(row + 3 * static_cast<size_t>(x + i), raw);
    }
};

// Stretching reads through a table of columns, one pixel at a time in any layout.
template <typename Layout>
void LoadColumns(const std::uint8_t* row, const int* columns, int count, std::uint32_t* raws)
{
    for (int i = 0; i < count; ++i)
        raws[i] = Layout::Get(row, static_cast<size_t>(columns[i]));
}

template <typename Layout> constexpr RowOps OpsOf(int bits)
{
    RowOps ops{bits, &Layout::Load, &LoadColumns<Layout>, nullptr, &Layout::Store, &Layout::Fill};
    if constexpr (Layout::kIndexes)
        ops.loadIndexed = &Layout::LoadIndexed;
    return ops;
}

constexpr RowOps kOps1 = OpsOf<Packed<1>>(1);
constexpr RowOps kOps4 = OpsOf<Packed<4>>(4);
constexpr RowOps kOps8 = OpsOf<Whole<std::uint8_t>>(8);
constexpr RowOps kOps16 = OpsOf<Whole<std::uint16_t>>(16);
constexpr RowOps kOps24 = OpsOf<Triple>(24);
constexpr RowOps kOps32 = OpsOf<Whole<std::uint32_t>>(32);

} // namespace

const RowOps& RowOpsFor(int bitsPerPixel)
{
    switch (bitsPerPixel)
    {
    case 1:
        return kOps1;
    case 4:
        return kOps4;
    case 8:
        return kOps8;
    case 16:
        return kOps16;
    case 24:
        return kOps24;
    default:
        return kOps32;
    }
}

} // namespace posix::display
