// Colour codecs of raw values and the converters between them.
#include "display/pixel_colors.h"
#include "display/nearest_colors.h"

#include <algorithm>
#include <bit>

namespace posix::display
{
namespace
{

// Translates raw pixel values to colour words, with the first channel in bits 16 to 23 and the
// third in the low byte, and back again. A ColorCodec describes one format, by palette or by three
// channel masks. RowConverter compares two codecs once, when constructed, and picks a path that
// Convert then follows for each row. Palette lookups go through a NearestColors map, fetched when
// first needed.
constexpr std::array<COLORREF, 2> kMono{RGB(0, 0, 0), RGB(0xFF, 0xFF, 0xFF)};

} // namespace

ColorCodec ColorCodec::Palette(std::span<const COLORREF> colors, bool cellCentres)
{
    ColorCodec codec;
    codec.m_bPalette = true;
    // Affects only FromColors; SameAs does not compare it.
    codec.m_bCellCentres = cellCentres;
    codec.m_colors.resize(colors.size());
    std::transform(colors.begin(), colors.end(), codec.m_colors.begin(), WordOf);
    return codec;
}

ColorCodec ColorCodec::Masks(const std::array<std::uint32_t, 3>& masks, bool keepUnused)
{
    ColorCodec codec;
    codec.m_masks = masks;
    // Only 8-8-8 values have a byte no channel uses.
    codec.m_bKeepUnused = keepUnused && masks == kWordMasks;
    // Reads m_masks, so the masks must be set first.
    codec.MakeChannels();
    return codec;
}

ColorCodec ColorCodec::ForDevice(int bitsPerPixel, std::span<const COLORREF> palette)
{
    switch (bitsPerPixel)
    {
    case 1:
        // At 1 bpp the palette argument is ignored: 0 is black and 1 is white.
        return Palette(kMono);
    case 4:
    case 8:
        return Palette(palette);
    case 16:
        return Masks({0xF800, 0x07E0, 0x001F}, false);
    case 24:
        return Masks(kWordMasks, false);
    default:
        return Masks(kWordMasks, true);
    }
}

void ColorCodec::MakeChannels()
{
    auto channels = std::make_shared<std::array<Channel, 3>>();
    for (std::size_t i = 0; i < 3; ++i)
    {
        Channel& c = (*channels)[i];
        c.mask = m_masks[i];
        // An absent channel needs no shift or table; the converters test for the zero mask and
        // yield 0.
        if (c.mask == 0)
            continue;
        // Mask 0x07E0 gives shift 5 and width 6.
        c.shift = std::countr_zero(c.mask);
        // From the lowest set bit to the highest: a mask with gaps (a file may give one) still
        // yields values below 2^width.
        c.width = static_cast<int>(std::bit_width(c.mask >> c.shift));
        // Wide channels need no table: ToColors takes their top eight bits with a shift.
        if (c.width >= 8)
            continue;
        // The value's bits replicated until a byte is full, so full scale stays full scale.
        for (std::uint32_t value = 0; value < (1u << c.width); ++value)
        {
            // For width 5, value 16 becomes 10000 10000 after two rounds. Dropping the two surplus
            // bits leaves 0x84, and 31 becomes 0xFF.
            std::uint32_t scaled = 0;
            int filled = 0;
            for (; filled < 8; filled += c.width)
                scaled = (scaled << c.width) | value;
            c.expand[value] = static_cast<BYTE>(scaled >> (filled - 8));
        }
    }
    m_pChannels = std::move(channels);
}

bool ColorCodec::SameAs(const ColorCodec& other) const
{
    if (m_bPalette != other.m_bPalette)
        return false;
    if (m_bPalette)
        return m_colors == other.m_colors;
    return m_masks == other.m_masks && m_bKeepUnused == other.m_bKeepUnused;
}

void ColorCodec::ToColors(const std::uint32_t* raws, int count, std::uint32_t* colors) const
{
    if (m_bPalette)
    {
        const std::size_t size = m_colors.size();
        // An index past the end of the palette reads as black.
        for (int i = 0; i < count; ++i)
            colors[i] = raws[i] < size ? m_colors[raws[i]] : 0;
        return;
    }
    const std::uint32_t unused = m_bKeepUnused ? 0xFF000000 : 0;
    if (IsWords())
    {
        // The raw value already has the layout of a colour word, so only the top byte needs a
        // decision.
        for (int i = 0; i < count; ++i)
            colors[i] = raws[i] & (0xFFFFFF | unused);
        return;
    }
    const auto& ch = *m_pChannels;
    const auto channel = [](const Channel& c, std::uint32_t raw) -> std::uint32_t
    {
        if (c.mask == 0)
            return 0;
        const std::uint32_t value = (raw & c.mask) >> c.shift;
        // A 10-bit 1023 is shifted down by 2 to 255; narrower values use the table from
        // MakeChannels.
        return c.width >= 8 ? (value >> (c.width - 8)) & 0xFF : c.expand[value];
    };
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t raw = raws[i];
        colors[i] = (channel(ch[0], raw) << 16) | (channel(ch[1], raw) << 8) | channel(ch[2], raw) |
                    (raw & unused);
    }
}

void ColorCodec::FromColors(const std::uint32_t* colors, int count, std::uint32_t* raws) const
{
    if (m_bPalette)
    {
        // With no entries to choose from, each pixel gets index 0.
        if (m_colors.empty())
        {
            std::fill(raws, raws + count, 0u);
            return;
        }
        // Kept after the first call, so later rows skip the palette comparison in
        // NearestColorsFor.
        if (!m_pNearest)
            m_pNearest = NearestColorsFor(m_colors);
        NearestColors& nearest = *m_pNearest;
        // Each channel loses its low three bits and gains 4, so 0x10 to 0x17 all search as 0x14.
        // The largest result is 0xFC, so nothing carries into the next channel.
        const std::uint32_t centre = m_bCellCentres ? 0x040404 : 0;
        const std::uint32_t cell = m_bCellCentres ? 0xF8F8F8 : 0xFFFFFF;
        for (int i = 0; i < count; ++i)
            raws[i] = nearest.Index(((colors[i] & cell) + centre));
        return;
    }
    const std::uint32_t unused = m_bKeepUnused ? 0xFF000000 : 0;
    if (IsWords())
    {
        for (int i = 0; i < count; ++i)
            raws[i] = colors[i] & (0xFFFFFF | unused);
        return;
    }
    const auto& ch = *m_pChannels;
    const auto pack = [](const Channel& c, std::uint32_t value) -> std::uint32_t
    {
        if (c.mask == 0)
            return 0;
        // Narrow channels keep the top bits: 0x84 at width 5 gives 16 again. Wide ones get zeros
        // below, and the final mask clears any gap bits.
        const std::uint32_t scaled = c.width >= 8 ? value << (c.width - 8) : value >> (8 - c.width);
        return (scaled << c.shift) & c.mask;
    };
    for (int i = 0; i < count; ++i)
    {
        const std::uint32_t color = colors[i];
        raws[i] = pack(ch[0], (color >> 16) & 0xFF) | pack(ch[1], (color >> 8) & 0xFF) |
                  pack(ch[2], color & 0xFF) | (color & unused);
    }
}

RowConverter::RowConverter(const ColorCodec& from, const ColorCodec& to, bool keepIndexes)
    : m_from(from), m_to(to)
{
    // Equal palettes still convert unless keepIndexes is set, because a search may change an
    // index: of two entries with the same colour, Nearest returns the first.
    if (from.SameAs(to) && (keepIndexes || !from.IsPalette()))
        return;
    if (from.IsWords() && to.IsWords())
    {
        m_kind = Kind::Words;
        // The top byte survives only when both formats keep it; otherwise it is cleared.
        m_wordMask = from.KeepsUnused() && to.KeepsUnused() ? 0xFFFFFFFF : 0xFFFFFF;
        return;
    }
    if (!from.IsPalette())
    {
        m_kind = Kind::Colors;
        return;
    }
    m_kind = Kind::Table;
    // The table covers all 256 index values, so Convert needs no palette search per pixel. Indexes
    // past the palette's end map to whatever the target uses for black.
    std::array<std::uint32_t, 256> indexes{};
    for (std::uint32_t i = 0; i < indexes.size(); ++i)
        indexes[i] = i;
    std::array<std::uint32_t, 256> colors{};
    from.ToColors(indexes.data(), 256, colors.data());
    to.FromColors(colors.data(), 256, m_table.data());
}

// Makes a converter that yields 1 where the colour equals match and 0 elsewhere. The top byte is
// ignored on both sides.
RowConverter::RowConverter(const ColorCodec& from, std::uint32_t match)
    : m_kind(Kind::Match), m_from(from), m_to(from), m_match(match & 0xFFFFFF)
{
}

void RowConverter::Convert(const std::uint32_t* in, int count, std::uint32_t* out) const
{
    switch (m_kind)
    {
    case Kind::Identity:
        // TransferRow converts in place, with in and out the same array, and then nothing has to
        // move.
        if (in != out)
            std::copy(in, in + count, out);
        return;
    case Kind::Words:
        for (int i = 0; i < count; ++i)
            out[i] = in[i] & m_wordMask;
        return;
    case Kind::Table:
        for (int i = 0; i < count; ++i)
            out[i] = m_table[in[i] & 0xFF];
        return;
    case Kind::Colors:
        // out holds the intermediate colours. This works because FromColors reads element i before
        // it writes element i.
        m_from.ToColors(in, count, out);
        m_to.FromColors(out, count, out);
        return;
    case Kind::Match:
        m_from.ToColors(in, count, out);
        for (int i = 0; i < count; ++i)
            out[i] = (out[i] & 0xFFFFFF) == m_match ? 1 : 0;
        return;
    }
}

} // namespace posix::display
