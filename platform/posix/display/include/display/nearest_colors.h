// The nearest palette entry of a colour, remembered per palette: a map from 5-5-5 keys to the
// colour last asked under each key and its answer. A colour asked again is answered from the
// map; any other is searched for and takes the key's place, so every answer is the true
// nearest entry.
#pragma once

#include "windef.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace posix::display
{

// The nearest entry by squared RGB distance, the first of equals (an exact match is one); -1
// for an empty palette.
int NearestIndex(std::span<const COLORREF> palette, COLORREF color);

class NearestColors
{
public:
    // words: the palette as colour words 0x00RRGGBB.
    explicit NearestColors(std::vector<std::uint32_t> words);

    // The index for colour word (its top byte ignored); 0 for an empty palette.
    std::uint32_t Index(std::uint32_t word)
    {
        word &= 0xFFFFFF;
        const std::uint32_t key =
            ((word >> 9) & 0x7C00) | ((word >> 6) & 0x03E0) | ((word >> 3) & 0x001F);
        Slot& slot = m_slots[key];
        if (slot.tag != (word | kFilled))
            slot = {word | kFilled, Search(word)};
        return slot.index;
    }

    const std::vector<std::uint32_t>& Words() const { return m_words; }

private:
    static constexpr std::uint32_t kFilled = 0x80000000;
    struct Slot
    {
        std::uint32_t tag = 0;
        std::uint32_t index = 0;
    };
    std::uint32_t Search(std::uint32_t word) const;

    std::vector<std::uint32_t> m_words;
    std::vector<Slot> m_slots;
};

// The map of a palette, shared by every caller on this thread that asks for the same colours;
// a few palettes are kept.
std::shared_ptr<NearestColors> NearestColorsFor(const std::vector<std::uint32_t>& words);

} // namespace posix::display
