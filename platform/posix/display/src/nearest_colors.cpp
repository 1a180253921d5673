// Nearest palette entries, searched once per colour and remembered.
#include "display/nearest_colors.h"
#include "display/pixel_colors.h"

#include <algorithm>
#include <array>

namespace posix::display
{
namespace
{

// Finds the palette entry closest to a colour, by the sum of squared channel differences. Nearest
// does the linear search for both the COLORREF palette of NearestIndex and the stored words of
// NearestColors. NearestColorsFor hands out shared NearestColors objects from a small list that
// each thread keeps for itself, so equal palettes on one thread can reuse one object.
long Distance(std::uint32_t a, std::uint32_t b)
{
    const long dr = long{(a >> 16) & 0xFF} - long{(b >> 16) & 0xFF};
    const long dg = long{(a >> 8) & 0xFF} - long{(b >> 8) & 0xFF};
    const long db = long{a & 0xFF} - long{b & 0xFF};
    return dr * dr + dg * dg + db * db;
}

// The first entry of the least distance; words or COLORREFs, as words they are compared.
template <typename Entry, typename AsWord>
int Nearest(std::span<const Entry> entries, std::uint32_t word, AsWord asWord)
{
    // Stays -1 for an empty palette. The strict comparison below lets the earlier entry win a tie.
    int best = -1;
    long bestDistance = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const long distance = Distance(asWord(entries[i]), word);
        if (distance == 0)
            return static_cast<int>(i);
        if (best < 0 || distance < bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

constexpr std::size_t kKeys = std::size_t{1} << 15;
constexpr std::size_t kKeptMaps = 4;

} // namespace

int NearestIndex(std::span<const COLORREF> palette, COLORREF color)
{
    return Nearest(palette, WordOf(color), WordOf);
}

NearestColors::NearestColors(std::vector<std::uint32_t> words)
    : m_words(std::move(words)), m_slots(kKeys)
{
    // NearestColorsFor compares Words() with a key masked the same way, so both must drop the top
    // byte.
    for (std::uint32_t& word : m_words)
        word &= 0xFFFFFF;
}

std::uint32_t NearestColors::Search(std::uint32_t word) const
{
    const auto same = [](std::uint32_t w) { return w; };
    // An empty palette gives -1, which max turns into index 0 before the cast to unsigned.
    return static_cast<std::uint32_t>(
        std::max(Nearest(std::span<const std::uint32_t>(m_words), word, same), 0));
}

std::shared_ptr<NearestColors> NearestColorsFor(const std::vector<std::uint32_t>& words)
{
    // Most recently used first.
    thread_local std::array<std::shared_ptr<NearestColors>, kKeptMaps> s_maps;
    std::vector<std::uint32_t> key(words);
    for (std::uint32_t& word : key)
        word &= 0xFFFFFF;
    auto found = std::find_if(s_maps.begin(), s_maps.end(),
                              [&](const auto& map) { return map && map->Words() == key; });
    if (found == s_maps.end())
    {
        // On a miss the last slot, the least recently used, is replaced. Callers still holding its
        // shared pointer keep the old map alive.
        found = s_maps.end() - 1;
        *found = std::make_shared<NearestColors>(std::move(key));
    }
    // Moves the found map to the front and those before it back by one: A B C D with C found
    // becomes C A B D.
    std::rotate(s_maps.begin(), found, found + 1);
    return s_maps.front();
}

} // namespace posix::display
