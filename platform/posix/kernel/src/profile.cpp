// GetPrivateProfileStringW / GetPrivateProfileIntW. The file is read afresh on every call.
// A relative file name is taken relative to the current folder (Windows looks in its own
// folder for a bare name).
#include "winbase.h"

#include "case_fold.h"
#include "kernel/utf.h"
#include "errno_map.h"
#include "kernel/profile_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{

using posix::kernel::ProfileFile;
using posix::kernel::ProfileSection;

// Copies a string cut to nSize - 1 characters plus the terminator; returns the count copied.
DWORD CopyString(std::u16string_view text, LPWSTR buffer, DWORD nSize)
{
    if (buffer == nullptr || nSize == 0)
        return 0;
    const std::size_t count = std::min<std::size_t>(text.size(), nSize - 1);
    std::memcpy(buffer, text.data(), count * sizeof(WCHAR));
    buffer[count] = 0;
    return static_cast<DWORD>(count);
}

// Writes names as a list of strings ended by an empty one; an empty list is one terminator.
// When the list fills the buffer or does not fit, the last string is cut where needed and the
// list ends in two terminators; the result is then nSize - 2, as Windows reports both cases.
DWORD CopyList(const std::vector<std::u16string_view>& names, LPWSTR buffer, DWORD nSize)
{
    if (buffer == nullptr || nSize == 0)
        return 0;
    std::u16string list;
    for (const std::u16string_view name : names)
    {
        list += name;
        list += u'\0';
    }
    if (list.size() + 1 < nSize || list.empty())
    {
        std::memcpy(buffer, list.data(), list.size() * sizeof(WCHAR));
        buffer[list.size()] = 0;
        return static_cast<DWORD>(list.size());
    }
    if (nSize < 2)
    {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, list.data(), (nSize - 2) * sizeof(WCHAR));
    buffer[nSize - 2] = 0;
    buffer[nSize - 1] = 0;
    return nSize - 2;
}

DWORD CopyDefault(LPCWSTR lpDefault, LPWSTR buffer, DWORD nSize)
{
    const std::u16string_view fallback = lpDefault != nullptr ? lpDefault : u"";
    return CopyString(posix::kernel::StripQuotes(posix::kernel::TrimTrailingBlanks(fallback)),
                      buffer, nSize);
}

// A section named "" is left out: an empty name would end the list.
std::vector<std::u16string_view> SectionNames(const ProfileFile& file)
{
    std::vector<std::u16string_view> names;
    for (const ProfileSection& section : file.sections)
        if (!section.name.empty())
            names.push_back(section.name);
    return names;
}

// Lines whose key starts with ';' are comments: left out of the list although a look-up of
// that exact key still finds them, as on Windows.
std::vector<std::u16string_view> KeyNames(const ProfileSection* section)
{
    std::vector<std::u16string_view> names;
    if (section == nullptr)
        return names;
    for (const auto& entry : section->entries)
    {
        if (!entry.key.empty() && entry.key.front() != u';')
            names.push_back(entry.key);
    }
    return names;
}

// An empty name finds nothing, not even a "[]" section, as on Windows.
const ProfileSection* FindNamedSection(const ProfileFile& file, LPCWSTR lpAppName)
{
    if (posix::kernel::TrimBlanks(lpAppName).empty())
        return nullptr;
    return file.FindSection(lpAppName);
}

const std::u16string* FindValue(const ProfileSection* section, std::u16string_view key)
{
    if (section == nullptr)
        return nullptr;
    const std::u16string_view wanted = posix::kernel::TrimBlanks(key);
    if (wanted.empty())
        return nullptr;
    for (const auto& entry : section->entries)
    {
        if (posix::kernel::CompareFolded(entry.key.data(), entry.key.size(), wanted.data(),
                                         wanted.size()) == 0)
            return &entry.value;
    }
    return nullptr;
}

std::optional<ProfileFile> LoadProfile(LPCWSTR lpFileName)
{
    const std::string path = lpFileName != nullptr ? posix::ToUtf8(lpFileName) : std::string();
    const auto bytes = path.empty() ? std::nullopt : posix::kernel::ReadWholeFile(path);
    if (!bytes)
    {
        SetLastError(path.empty() ? ERROR_FILE_NOT_FOUND
                                  : posix::kernel::PathErrorFromErrno(errno, path));
        return std::nullopt;
    }
    SetLastError(ERROR_SUCCESS);
    return posix::kernel::ParseProfile(posix::kernel::DecodeProfileText(*bytes));
}

} // namespace

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName)
{
    const auto file = LoadProfile(lpFileName);
    if (!file)
    {
        if (lpAppName == nullptr || lpKeyName == nullptr)
            return CopyList({}, lpReturnedString, nSize);
        return CopyDefault(lpDefault, lpReturnedString, nSize);
    }
    if (lpAppName == nullptr)
        return CopyList(SectionNames(*file), lpReturnedString, nSize);
    const ProfileSection* section = FindNamedSection(*file, lpAppName);
    if (lpKeyName == nullptr)
        return CopyList(KeyNames(section), lpReturnedString, nSize);
    if (const std::u16string* value = FindValue(section, lpKeyName))
        return CopyString(*value, lpReturnedString, nSize);
    return CopyDefault(lpDefault, lpReturnedString, nSize);
}

// A value that is missing or empty gives the default; otherwise its leading decimal number,
// a negative one returned as its two's complement.
UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                                  LPCWSTR lpFileName)
{
    if (lpAppName == nullptr || lpKeyName == nullptr)
        return static_cast<UINT>(nDefault);
    const auto file = LoadProfile(lpFileName);
    if (!file)
        return static_cast<UINT>(nDefault);
    const std::u16string* value = FindValue(FindNamedSection(*file, lpAppName), lpKeyName);
    if (value == nullptr || value->empty())
        return static_cast<UINT>(nDefault);
    return static_cast<UINT>(_wtol(value->c_str()));
}
