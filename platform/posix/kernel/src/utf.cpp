// UTF-16 <-> UTF-8 conversion; ill-formed input becomes U+FFFD, one per bad unit or sequence.
#include "kernel/utf.h"

#include <cstdint>

namespace posix
{
namespace
{

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point that is no surrogate; ToUtf8 replaces lone ones first. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000)
    {
        out += static_cast<char16_t>(c);
    }
    else
    {
        // Leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, then D83D and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t u = text[i];
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            // The low half is used up; visited again, it would count as unpaired and add a U+FFFD.
            ++i;
        }
        else if (IsHighSurrogate(u) || IsLowSurrogate(u))
        {
            AppendUtf8(out, kReplacement);
        }
        else
        {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes, the four-byte form
    // giving two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80)
        {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // Stays 0 for bytes that cannot lead a sequence: 80 to C1 and F5 to FF. Such a byte is
        // replaced on its own.
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            c = lead & 0x1F;
            minimum = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            c = lead & 0x0F;
            minimum = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            c = lead & 0x07;
            minimum = 0x10000;
        }
        // A bad sequence is replaced up to (not including) the first unit that breaks it.
        int taken = 1;
        bool good = length != 0;
        for (; good && taken < length; ++taken)
        {
            // Input that ends inside a sequence gives one U+FFFD for the part present, so a final
            // E2 82 becomes a single replacement.
            if (i + taken >= text.size())
            {
                good = false;
                break;
            }
            const auto next = static_cast<std::uint8_t>(text[i + taken]);
            if ((next & 0xC0) != 0x80)
            {
                good = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Catches sequences whose bytes look right but whose value is not allowed: E0 80 80 gives
        // 0, below the minimum 0x800; ED A0 80 gives the surrogate D800; F4 90 80 80 gives
        // 0x110000. All their bytes are consumed, so each yields one U+FFFD.
        if (good && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            good = false;
        AppendUtf16(out, good ? c : kReplacement);
        // taken is at least 1, so the loop always advances. The breaking byte is read again as a
        // new lead: E2 41 gives U+FFFD, then "A".
        i += taken;
    }
    return out;
}

} // namespace posix
