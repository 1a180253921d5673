// The POSIX layer's messages on stderr: one line each, prefixed with the program's name, and
// values from outside (environment, paths) cut so that a huge one cannot flood the output.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace posix
{

inline constexpr std::size_t kMaxQuotedLength = 120;

// The value in double quotes, cut to kMaxQuotedLength bytes with "..." after the cut.
inline std::string Quoted(std::string_view value)
{
    std::string text = "\"";
    text.append(value.substr(0, kMaxQuotedLength));
    text += value.size() > kMaxQuotedLength ? "\"..." : "\"";
    return text;
}

inline void Diagnostic(const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
}

} // namespace posix
