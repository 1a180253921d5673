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
#include <functional>
#include <optional>
#include <string>

namespace
{

using posix::kernel::ProfileLine;
using Kind = posix::kernel::ProfileLine::Kind;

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

// Writes a list of strings into the caller's buffer as they come, each with its terminator,
// ended by an empty one; an empty list is one terminator. When the list fills the buffer or
// does not fit, the last string is cut where needed and the list ends in two terminators; the
// result is then nSize - 2, as Windows reports both cases.
class ListCopy
{
public:
    ListCopy(LPWSTR buffer, DWORD nSize) : buffer_(buffer), size_(buffer ? nSize : 0) {}

    void Add(std::u16string_view name)
    {
        Put(name);
        Put(std::u16string_view(u"", 1));
    }

    DWORD Finish()
    {
        if (size_ == 0)
            return 0;
        if (length_ + 1 < size_ || length_ == 0)
        {
            buffer_[length_] = 0;
            return static_cast<DWORD>(length_);
        }
        if (size_ < 2)
        {
            buffer_[0] = 0;
            return 0;
        }
        buffer_[size_ - 2] = 0;
        buffer_[size_ - 1] = 0;
        return size_ - 2;
    }

private:
    void Put(std::u16string_view text)
    {
        // Room for the list's terminator is kept, and two when it is cut.
        const std::size_t room = size_ < 2 ? 0 : size_ - 2;
        if (length_ < room)
        {
            const std::size_t count = std::min(text.size(), room - length_);
            std::memcpy(buffer_ + length_, text.data(), count * sizeof(WCHAR));
        }
        length_ += text.size();
    }

    LPWSTR buffer_;
    DWORD size_;
    std::size_t length_ = 0;
};

DWORD CopyDefault(LPCWSTR lpDefault, LPWSTR buffer, DWORD nSize)
{
    const std::u16string_view fallback = lpDefault != nullptr ? lpDefault : u"";
    return CopyString(posix::kernel::StripQuotes(posix::kernel::TrimTrailingBlanks(fallback)),
                      buffer, nSize);
}

// A section named "" is left out: an empty name would end the list.
DWORD CopySectionNames(std::u16string_view text, LPWSTR buffer, DWORD nSize)
{
    ListCopy list(buffer, nSize);
    posix::kernel::ForEachProfileLine(text,
                                      [&](const ProfileLine& line)
                                      {
                                          if (line.kind == Kind::Header && !line.name.empty())
                                              list.Add(line.name);
                                          return true;
                                      });
    return list.Finish();
}

// Calls visit with each entry of the section, as long as it returns true.
void ForEachEntry(std::optional<std::u16string_view> section,
                  const std::function<bool(const ProfileLine&)>& visit)
{
    if (!section)
        return;
    posix::kernel::ForEachProfileLine(*section,
                                      [&](const ProfileLine& line)
                                      {
                                          if (line.kind == Kind::Header)
                                              return false;
                                          return line.kind != Kind::Entry || visit(line);
                                      });
}

// Lines whose key starts with ';' are comments: left out of the list although a look-up of
// that exact key still finds them, as on Windows.
DWORD CopyKeyNames(std::optional<std::u16string_view> section, LPWSTR buffer, DWORD nSize)
{
    ListCopy list(buffer, nSize);
    ForEachEntry(section,
                 [&](const ProfileLine& line)
                 {
                     if (!line.key.empty() && line.key.front() != u';')
                         list.Add(line.key);
                     return true;
                 });
    return list.Finish();
}

// An empty name finds nothing, not even a "[]" section, as on Windows.
std::optional<std::u16string_view> FindNamedSection(std::u16string_view text, LPCWSTR lpAppName)
{
    if (posix::kernel::TrimBlanks(lpAppName).empty())
        return std::nullopt;
    return posix::kernel::FindProfileSection(text, lpAppName);
}

std::optional<std::u16string_view> FindValue(std::optional<std::u16string_view> section,
                                             std::u16string_view key)
{
    const std::u16string_view wanted = posix::kernel::TrimBlanks(key);
    std::optional<std::u16string_view> value;
    if (wanted.empty())
        return value;
    ForEachEntry(section,
                 [&](const ProfileLine& line)
                 {
                     if (posix::kernel::CompareFolded(line.key.data(), line.key.size(),
                                                      wanted.data(), wanted.size()) == 0)
                         value = line.value;
                     return !value;
                 });
    return value;
}

// The file's text, or nothing (the error set) when it cannot be read.
std::optional<std::u16string> LoadProfile(LPCWSTR lpFileName)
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
    return posix::kernel::DecodeProfileText(*bytes);
}

} // namespace

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName)
{
    const auto file = LoadProfile(lpFileName);
    if (!file)
    {
        if (lpAppName == nullptr || lpKeyName == nullptr)
            return ListCopy(lpReturnedString, nSize).Finish();
        return CopyDefault(lpDefault, lpReturnedString, nSize);
    }
    if (lpAppName == nullptr)
        return CopySectionNames(*file, lpReturnedString, nSize);
    const auto section = FindNamedSection(*file, lpAppName);
    if (lpKeyName == nullptr)
        return CopyKeyNames(section, lpReturnedString, nSize);
    if (const auto value = FindValue(section, lpKeyName))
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
    const auto value = FindValue(FindNamedSection(*file, lpAppName), lpKeyName);
    if (!value || value->empty())
        return static_cast<UINT>(nDefault);
    return static_cast<UINT>(_wtol(std::u16string(*value).c_str()));
}
