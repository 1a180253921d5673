// GetPrivateProfileStringW and GetPrivateProfileIntW over any bytes as the settings file. The
// first byte chooses how the rest is stored: as it is, after a UTF-8 mark, widened to UTF-16LE
// after its mark (text the fuzzer writes as bytes), or as raw UTF-16 units after the mark; and
// which further questions are asked: the splash screen's number, answers cut to tiny buffers,
// the second section's keys, the edge cases. Every lookup reads and parses the file again, so each
// input asks only a few. Every answer fits its buffer and ends in its terminator; names it lists
// are looked up again.
#include "fuzz_support.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

using namespace fuzzing;

// The scratch settings file of this process, removed when the process ends; in memory where
// there is a memory file system, since every input rewrites it.
class CScratchFile
{
public:
    CScratchFile()
        : m_strPath(std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                    "/splashwnd-fuzz-profile-" + std::to_string(::getpid()) + ".ini")
    {
    }
    ~CScratchFile() { std::remove(m_strPath.c_str()); }
    CScratchFile(const CScratchFile&) = delete;
    CScratchFile& operator=(const CScratchFile&) = delete;

    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

const std::string& SettingsPath()
{
    static const CScratchFile s_file;
    return s_file.Path();
}

std::string Stored(std::uint8_t mode, CInput& input)
{
    const std::span<const std::uint8_t> rest = input.Rest();
    std::string bytes;
    if (mode == 1)
        bytes = "\xEF\xBB\xBF";
    if (mode >= 2)
        bytes = "\xFF\xFE";
    for (const std::uint8_t b : rest)
    {
        bytes += static_cast<char>(b);
        if (mode == 2)
            bytes += '\0';
    }
    return bytes;
}

// The strings of a double-terminated list the call wrote into buffer.
std::vector<std::u16string> ListOf(const std::u16string& buffer, DWORD count)
{
    std::vector<std::u16string> names;
    for (std::size_t at = 0; at < count;)
    {
        const std::size_t end = buffer.find(u'\0', at);
        names.emplace_back(buffer, at, end - at);
        at = end + 1;
    }
    return names;
}

DWORD Get(LPCWSTR section, LPCWSTR key, std::u16string& buffer, LPCWSTR path)
{
    std::fill(buffer.begin(), buffer.end(), u'\xAAAA');
    const auto size = static_cast<DWORD>(buffer.size());
    const DWORD count =
        ::GetPrivateProfileStringW(section, key, u"default", buffer.data(), size, path);
    Check(count < size, "the count reaches the buffer's size");
    Check(buffer[count] == u'\0', "the answer is not terminated");
    return count;
}

// Answers into no buffer or into one character, and lookups in a file that is not there and in
// a folder: the defaults, or empty lists.
void EdgeCases(LPCWSTR path, LPCWSTR missing, LPCWSTR folder)
{
    std::u16string one(1, u'\xAAAA');
    ::GetPrivateProfileStringW(nullptr, nullptr, u"", one.data(), 1, path);
    Check(one[0] == u'\0', "a list cut to one character is not terminated");
    ::GetPrivateProfileStringW(u"OEM", u"SplashWnd", u"default", nullptr, 0, path);
    ::GetPrivateProfileStringW(nullptr, nullptr, nullptr, nullptr, 0, path);
    Check(::GetPrivateProfileIntW(nullptr, u"SplashWndTime", 7, path) == 7,
          "a number without a section is not the default");
    for (const LPCWSTR other : {missing, folder})
    {
        std::u16string value(16, u'\0');
        Get(u"OEM", u"SplashWnd", value, other);
        Check(value.c_str() == std::u16string(u"default"), "no file, yet not the default");
        Check(Get(nullptr, nullptr, value, other) == 0, "no file, yet sections");
        Check(::GetPrivateProfileIntW(u"OEM", u"SplashWndTime", 5, other) == 5,
              "no file, yet not the default number");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CInput input({data, size});
    const std::uint8_t mode = input.Byte();
    {
        std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
        const std::string bytes = Stored(mode % 4, input);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::u16string widePath(SettingsPath().begin(), SettingsPath().end());
    const LPCWSTR path = widePath.c_str();
    const std::size_t handles = posixtest::OpenKernelHandles();

    std::u16string value(260, u'\0');
    Get(u"OEM", u"SplashWnd", value, path);
    // The number the splash screen reads takes the path of the last key's number below.
    if (mode & 0x10)
        ::GetPrivateProfileIntW(u"OEM", u"SplashWndTime", 500, path);

    // Room for any list the file can hold: it has at most as many characters as the input bytes.
    const std::size_t listSize = std::min<std::size_t>(size + 2, 4096);
    std::u16string list(listSize, u'\0');
    const DWORD sectionChars = Get(nullptr, nullptr, list, path);
    const std::vector<std::u16string> sections = ListOf(list, sectionChars);
    const std::size_t walked = mode & 0x40 ? 2 : 1;
    for (std::size_t i = 0; i < sections.size() && i < walked; ++i)
    {
        std::u16string keyList(listSize, u'\0');
        const DWORD keyChars = Get(sections[i].c_str(), nullptr, keyList, path);
        const std::vector<std::u16string> keys = ListOf(keyList, keyChars);
        // The last key listed: finding it passes over every other line of the section.
        if (!keys.empty())
        {
            Get(sections[i].c_str(), keys.back().c_str(), value, path);
            ::GetPrivateProfileIntW(sections[i].c_str(), keys.back().c_str(), -1, path);
        }
    }
    if (mode & 0x20)
    {
        // Tiny buffers: cut answers still end in their terminators.
        std::u16string shortValue(16, u'\0');
        Get(u"OEM", u"SplashWndTime", shortValue, path);
        std::u16string tiny(2, u'\0');
        Get(nullptr, nullptr, tiny, path);
        Get(u"OEM", u"SplashWnd", tiny, path);
    }
    if (mode & 0x80)
    {
        const std::u16string missing = widePath + u".missing";
        const std::string& file = SettingsPath();
        const std::u16string folder(file.begin(), file.begin() + file.rfind('/'));
        EdgeCases(path, missing.c_str(), folder.c_str());
    }
    Check(posixtest::OpenKernelHandles() == handles, "the reader left a file open");
    EndInput();
    return 0;
}
