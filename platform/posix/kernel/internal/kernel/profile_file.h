// A private profile (INI) file read into sections and entries, following Win32's parsing.
#pragma once

#include "kernel/kernel_limits.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace posix::kernel
{

struct ProfileEntry
{
    std::u16string key;   // trimmed
    std::u16string value; // trimmed, one pair of matching quotes removed
};

struct ProfileSection
{
    std::u16string name; // trimmed
    std::vector<ProfileEntry> entries;
};

struct ProfileFile
{
    std::vector<ProfileSection> sections;

    // The first section of that name (case-insensitive, trimmed), or null.
    const ProfileSection* FindSection(std::u16string_view name) const;
};

// Decodes the file's bytes: UTF-16LE or UTF-16BE with a byte-order mark, else UTF-8 (with or
// without its mark). Windows reads a file without a mark in the ANSI code page; on POSIX that
// code page is UTF-8, so such files are read as UTF-8 on purpose.
std::u16string DecodeProfileText(std::string_view bytes);

ProfileFile ParseProfile(std::u16string_view text);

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
