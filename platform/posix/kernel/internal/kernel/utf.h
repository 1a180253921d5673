// UTF-16 <-> UTF-8 for the POSIX layer: paths, window text, X11 strings. Ill-formed input
// (unpaired surrogates, invalid or overlong UTF-8 sequences) becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace posix
{

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

} // namespace posix
