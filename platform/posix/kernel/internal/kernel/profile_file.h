// A private profile (INI) file read line by line, following Win32's parsing.
#pragma once

#include "kernel/kernel_limits.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace posix::kernel
{

// One line of a profile: a section header, an entry ("key=value"), or neither.
struct ProfileLine
{
    enum class Kind
    {
        Header,
        Entry,
        Other,
    };
    Kind kind = Kind::Other;
    std::u16string_view name;  // a header's, trimmed
    std::u16string_view key;   // an entry's, trimmed
    std::u16string_view value; // an entry's, trimmed, one pair of matching quotes removed
    std::u16string_view rest;  // the text after this line
};

// Calls visit with each line of the text in order, as long as it returns true. Lines are read
// where they stand and nothing is kept of them, so a look-up needs no memory beyond the text,
// whatever the file holds.
void ForEachProfileLine(std::u16string_view text,
                        const std::function<bool(const ProfileLine&)>& visit);

// The lines after the header of the first section of that name (case-insensitive, trimmed),
// up to the end of the text; nothing when there is no such section. The section's own lines
// end at the next header.
std::optional<std::u16string_view> FindProfileSection(std::u16string_view text,
                                                      std::u16string_view name);

// Decodes the file's bytes: UTF-16LE or UTF-16BE with a byte-order mark, else UTF-8 (with or
// without its mark). Windows reads a file without a mark in the ANSI code page; on POSIX that
// code page is UTF-8, so such files are read as UTF-8 on purpose.
std::u16string DecodeProfileText(std::string_view bytes);

// The contents of a regular file of at most kMaxProfileFileSize bytes, or nothing with errno
// set: EINVAL for anything but a regular file (a FIFO, a device), EFBIG for a larger file.
// The open never blocks, and memory grows with the file, not beyond it.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Blanks (spaces and tabs) removed from both ends / the end.
std::u16string_view TrimBlanks(std::u16string_view text);
std::u16string_view TrimTrailingBlanks(std::u16string_view text);
// One pair of matching single or double quotes around the whole text removed.
std::u16string_view StripQuotes(std::u16string_view text);

} // namespace posix::kernel
