/*
 * Reads an INI-style file into memory, turns its bytes into UTF-16 and walks the text line by line
 * to find sections and entries. ReadWholeFile yields raw bytes, DecodeProfileText makes text of
 * them, and FindProfileSection returns the text just after a matching header, which
 * ForEachProfileLine can then walk for the entries. Names, keys, values and section bodies are
 * views into the decoded text, so that string must outlive them. Nothing is kept between calls.
 */
#include "kernel/profile_file.h"

#include "case_fold.h"
#include "kernel/utf.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posix::kernel
{
namespace
{

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kReadChunk = 64 * 1024;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Pairs the bytes after the byte order mark. An odd last byte is dropped, so 5 bytes give 2 units;
// surrogates pass through unchecked.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // Bytes 41 00 become 0x0041 in little-endian order and 0x4100 in big-endian order.
        text += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    return CompareFolded(a.data(), a.size(), b.data(), b.size()) == 0;
}

} // namespace

std::u16string_view TrimBlanks(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return TrimTrailingBlanks(text);
}

std::u16string_view TrimTrailingBlanks(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::u16string_view StripQuotes(std::u16string_view text)
{
    // The size test keeps a lone quote from serving as both ends. One matching pair is removed at
    // most; mixed quotes stay.
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
        text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

std::u16string DecodeProfileText(std::string_view bytes)
{
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return DecodeUtf16(bytes.substr(2), false);
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return DecodeUtf16(bytes.substr(2), true);
    // Text without any mark is taken as UTF-8 too; the mark is removed so that it does not become
    // part of the first line.
    if (bytes.starts_with(kUtf8Bom))
        bytes.remove_prefix(kUtf8Bom.size());
    return FromUtf8(bytes);
}

// Lines end at CR, LF or CR LF. A line is a section header, "key=value", or neither.
void ForEachProfileLine(std::u16string_view text,
                        const std::function<bool(const ProfileLine&)>& visit)
{
    while (!text.empty())
    {
        const std::size_t end = text.find_first_of(u"\r\n");
        ProfileLine line;
        const std::u16string_view content =
            TrimBlanks(text.substr(0, end == std::u16string_view::npos ? text.size() : end));
        // Removes one terminator character, so CR LF yields an extra empty line: "a", CR, LF, "b"
        // is visited as "a", "" and "b". Visitors must accept lines that are neither header nor
        // entry.
        text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);
        line.rest = text;
        if (content.starts_with(u'['))
        {
            const std::size_t close = content.find(u']');
            line.kind = ProfileLine::Kind::Header;
            // For "[ab]" close is 3, so 2 characters are taken. Without a bracket the name runs to
            // the end of the line; text after a bracket is ignored.
            line.name = TrimBlanks(content.substr(
                1, close == std::u16string_view::npos ? content.size() - 1 : close - 1));
        }
        else if (const std::size_t equals = content.find(u'='); equals != std::u16string_view::npos)
        {
            line.kind = ProfileLine::Kind::Entry;
            line.key = TrimBlanks(content.substr(0, equals));
            // The first equals sign splits the line, so later ones belong to the value. Trimming
            // comes before unquoting, which keeps blanks inside the quotes.
            line.value = StripQuotes(TrimBlanks(content.substr(equals + 1)));
        }
        if (!visit(line))
            return;
    }
}

std::optional<std::u16string_view> FindProfileSection(std::u16string_view text,
                                                      std::u16string_view name)
{
    const std::u16string_view wanted = TrimBlanks(name);
    std::optional<std::u16string_view> found;
    ForEachProfileLine(text,
                       [&](const ProfileLine& line)
                       {
                           if (line.kind == ProfileLine::Kind::Header &&
                               SameName(line.name, wanted))
                               found = line.rest;
                           // Stops at the first match, so a repeated section is ignored. A header
                           // on the last line gives an empty view, which differs from no result.
                           return !found;
                       });
    return found;
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    // Non-blocking, so that a FIFO in the file's place cannot hold the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto fail = [fd](int error) -> std::optional<std::string>
    {
        close(fd);
        // Set after close, which may itself change errno; the caller's error was already copied
        // into the parameter.
        errno = error;
        return std::nullopt;
    };
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode))
        return fail(EINVAL);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxProfileFileSize)
        return fail(EFBIG);
    // One byte more than the limit tells a file that grew past it since fstat.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;)
    {
        // A full buffer must grow before the next read: a read of zero bytes would return 0 and
        // pass for the end of the file.
        if (got == bytes.size())
        {
            if (bytes.size() > kMaxProfileFileSize)
                return fail(EFBIG);
            bytes.resize(std::min(bytes.size() + kReadChunk, kMaxProfileFileSize + 1));
        }
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    // Cuts the spare byte, and more if the file shrank after fstat.
    bytes.resize(got);
    return bytes;
}

} // namespace posix::kernel
