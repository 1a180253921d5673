// lstrcmpiW and the code-page conversions. CP_ACP is UTF-8 on POSIX.
#include "winbase.h"

#include "case_fold.h"
#include "kernel/utf.h"

#include <cstring>
#include <string_view>

namespace
{

// Null reads as an empty string, so lstrcmpiW finds null and "" equal. Otherwise the string must
// be terminated.
std::u16string_view View(LPCWSTR s)
{
    return s != nullptr ? std::u16string_view(s) : u"";
}

bool IsUtf8CodePage(UINT codePage)
{
    return codePage == CP_UTF8 || codePage == CP_ACP;
}

} // namespace

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2)
{
    const auto a = View(lpString1);
    const auto b = View(lpString2);
    return posix::kernel::CompareFolded(a.data(), a.size(), b.data(), b.size());
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar)
{
    // Checked before any pointer is read. -1 is the only negative length accepted, and a zero
    // cchWideChar asks for the size, so the destination may then be null.
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0 || cbMultiByte < -1 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsUtf8CodePage(CodePage))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1: the terminator is converted too and counts in the result.
    const std::string_view input =
        cbMultiByte == -1 ? std::string_view(lpMultiByteStr, std::strlen(lpMultiByteStr) + 1)
                          : std::string_view(lpMultiByteStr, static_cast<std::size_t>(cbMultiByte));
    const std::u16string wide = posix::FromUtf8(input);
    // U+FFFD may be genuine input, so finding it proves nothing. Encoding back decides: bytes EF
    // BF BD return unchanged, while a bad byte FF returns as EF BF BD and differs. The search
    // comes first to spare clean text the second conversion.
    if ((dwFlags & MB_ERR_INVALID_CHARS) != 0 && wide.find(u'\uFFFD') != std::u16string::npos &&
        posix::ToUtf8(wide) != input)
    {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    const int needed = static_cast<int>(wide.size());
    if (cchWideChar == 0)
        return needed;
    // Tested before the copy, so a short buffer is left untouched.
    if (needed > cchWideChar)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The count is in units but memcpy takes bytes. A terminator is written only if the input
    // included one.
    std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
    return needed;
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar)
{
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0 || cchWideChar < -1 ||
        (cbMultiByte > 0 && lpMultiByteStr == nullptr))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsUtf8CodePage(CodePage))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // For UTF-8 Win32 requires both default-character arguments to be null.
    if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // View measures up to the terminator, and the added 1 takes it in: "A" with -1 gives two units
    // and a result of 2. An explicit length may cover embedded nulls.
    const std::u16string_view input =
        cchWideChar == -1
            ? std::u16string_view(lpWideCharStr, View(lpWideCharStr).size() + 1)
            : std::u16string_view(lpWideCharStr, static_cast<std::size_t>(cchWideChar));
    const std::string narrow = posix::ToUtf8(input);
    // An unpaired surrogate was encoded as U+FFFD, so decoding gives a different unit than the
    // input had. A genuine U+FFFD survives the round trip and is accepted.
    if ((dwFlags & WC_ERR_INVALID_CHARS) != 0 && posix::FromUtf8(narrow) != input)
    {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Counted in bytes, not characters: the single unit 0x20AC needs 3.
    const int needed = static_cast<int>(narrow.size());
    if (cbMultiByte == 0)
        return needed;
    if (needed > cbMultiByte)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpMultiByteStr, narrow.data(), narrow.size());
    return needed;
}
