// What raw pixel values show, a row at a time. Colours travel as words 0xXXRRGGBB, the layout of
// a 32-bit pixel and of a DIB's B,G,R bytes; XX is the unused byte of a 32-bit pixel, kept where
// both sides keep it and ignored everywhere else.
#pragma once

#include "windef.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace posix::display
{

class NearestColors;

inline std::uint32_t WordOf(COLORREF color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
inline COLORREF ColorOfWord(std::uint32_t word)
{
    return RGB(static_cast<BYTE>(word >> 16), static_cast<BYTE>(word >> 8),
               static_cast<BYTE>(word));
}

// How one format's raw values show colours: indexes into a palette, or channels under masks.
class ColorCodec
{
public:
    // Indexes into colors; an index past them is black. Colours go to the nearest entry (squared
    // RGB distance, the first of equals); cellCentres matches the centre of each colour's cell
    // of 8 levels a channel instead, which suits a colour cube.
    static ColorCodec Palette(std::span<const COLORREF> colors, bool cellCentres = false);
    // Channels under masks (red, green, blue), scaled to and from 8 bits; keepUnused carries
    // the top byte of 32-bit values through.
    static ColorCodec Masks(const std::array<std::uint32_t, 3>& masks, bool keepUnused);
    // The device formats: 1 bit black and white, 4 and 8 bits the palette, 16 bits 5-6-5, 24
    // bits B,G,R and 32 bits B,G,R,x.
    static ColorCodec ForDevice(int bitsPerPixel, std::span<const COLORREF> palette);

    void ToColors(const std::uint32_t* raws, int count, std::uint32_t* colors) const;
    void FromColors(const std::uint32_t* colors, int count, std::uint32_t* raws) const;

    bool IsPalette() const { return m_bPalette; }
    // Raws that are colour words already (8-8-8 masks).
    bool IsWords() const { return !m_bPalette && m_masks == kWordMasks; }
    bool KeepsUnused() const { return m_bKeepUnused; }
    bool SameAs(const ColorCodec& other) const;

private:
    static constexpr std::array<std::uint32_t, 3> kWordMasks{0xFF0000, 0x00FF00, 0x0000FF};

    struct Channel
    {
        std::uint32_t mask = 0;
        int shift = 0;
        int width = 0;
        std::array<BYTE, 256> expand{}; // value to 8 bits, for widths below 8
    };
    void MakeChannels();

    bool m_bPalette = false;
    bool m_bCellCentres = false;
    bool m_bKeepUnused = false;
    std::vector<std::uint32_t> m_colors;               // words
    mutable std::shared_ptr<NearestColors> m_pNearest; // found on first use
    std::array<std::uint32_t, 3> m_masks{};
    std::shared_ptr<const std::array<Channel, 3>> m_pChannels;
};

// Raw values of one format into raw values of another: straight through when both show
// colours alike, through a table of every index from a palette, else by way of colours.
class RowConverter
{
public:
    // keepIndexes: indexes into one palette pass unchanged (otherwise each goes to the first
    // entry of its colour).
    RowConverter(const ColorCodec& from, const ColorCodec& to, bool keepIndexes = false);
    // To 1 where from shows the colour word match (its unused byte aside), else 0.
    RowConverter(const ColorCodec& from, std::uint32_t match);

    bool Identity() const { return m_kind == Kind::Identity; }
    // The raw value for each of the 256 raw values from a palette, or null when the
    // conversion is not a table's.
    const std::uint32_t* IndexTable() const
    {
        return m_kind == Kind::Table ? m_table.data() : nullptr;
    }
    // Whether converting leaves the low bits of every raw value as they are, so a layout that
    // stores only those needs no conversion.
    bool KeepsLowBits(int bits) const
    {
        return m_kind == Kind::Identity ||
               (m_kind == Kind::Words && (bits <= 24 || m_wordMask == 0xFFFFFFFF));
    }
    // in and out may be the same array.
    void Convert(const std::uint32_t* in, int count, std::uint32_t* out) const;
    std::uint32_t Convert(std::uint32_t raw) const
    {
        Convert(&raw, 1, &raw);
        return raw;
    }

private:
    enum class Kind
    {
        Identity,
        Words, // colour words on both sides: the unused byte kept or cleared
        Table,
        Colors,
        Match
    };
    Kind m_kind = Kind::Identity;
    const ColorCodec& m_from;
    const ColorCodec& m_to;
    std::uint32_t m_wordMask = 0;
    std::uint32_t m_match = 0;
    std::array<std::uint32_t, 256> m_table{};
};

} // namespace posix::display
