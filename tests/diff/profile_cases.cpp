// The "profile" set: settings files written byte for byte (pure ASCII, or UTF-16LE with a byte
// order mark; main.ini and emptyname.ini are the kernel tests' too, from tests/fixtures/) and
// read with GetPrivateProfileStringW. Each line gives the return value, the
// last error (after SetLastError(0xdeadbeef)), what was written up to the terminator(s), what
// was written in the rest of the nSize characters, and whether anything was written past it.
#include "probe.h"

#include "fixtures.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using WString = std::basic_string<WCHAR>;
using Bytes = std::vector<BYTE>;

// Writes a fixed set of settings files into the given folder, then reads them back through one
// table of lookups and prints what each call did. Profile drives it: every file from Files goes
// through WriteAll before the first entry of kQueries reaches RunQuery. RunQuery fills its buffer
// with this guard value before the call, so a character that still holds it afterwards counts as
// not written. That makes the value reserved: a result that contained it would be reported as
// untouched.
constexpr WCHAR kGuard = 0x2A2A;
// Extra characters allocated after the size given to the call. An overrun of up to four characters
// lands inside the vector and is reported; a longer one would leave the allocation.
constexpr size_t kGuardLength = 4;

// One file to create. The name is a bare file name that Profile appends to the directory, and it
// points at a string literal, so nothing here owns or frees it.
struct SettingsFile
{
    const WCHAR* name;
    Bytes bytes;
};

// Copies up to the first NUL and leaves the NUL out, so the text cannot contain one. Line endings
// reach the file exactly as typed in the literal.
Bytes Ascii(const char* text)
{
    Bytes bytes;
    for (const char* p = text; *p; ++p)
        bytes.push_back(static_cast<BYTE>(*p));
    return bytes;
}

// The length comes from the view, so a NUL inside a fixture would be copied like any other byte,
// unlike in Ascii.
Bytes FromFixture(std::string_view bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

// Splits each code unit by arithmetic, low byte first, so the file is little-endian whatever the
// host's byte order. U+20AC becomes AC 20 and U+00E9 becomes E9 00. The terminating NUL is not
// written.
Bytes Utf16WithBom(const WCHAR* text)
{
    Bytes bytes = {0xFF, 0xFE};
    for (const WCHAR* p = text; *p; ++p)
    {
        bytes.push_back(static_cast<BYTE>(*p & 0xFF));
        bytes.push_back(static_cast<BYTE>(*p >> 8));
    }
    return bytes;
}

// The names here must match the file column of kQueries. The table also asks for missing.ini,
// which must stay out of this list and out of the directory, or the missing_file cases would read
// a real file.
std::vector<SettingsFile> Files()
{
    std::vector<SettingsFile> files;
    files.push_back({TEXT("main.ini"), FromFixture(fixtures::ProfileMain())});
    // Kept tiny so that the list sizes can be counted by hand. The keys of [A] take k, NUL,
    // longer, NUL and a final NUL, which is 2 + 7 + 1 = 10 characters; the sections take A, NUL,
    // B, NUL, NUL, which is 5. The short_ cases ask with exactly those sizes and with one less.
    files.push_back({TEXT("short.ini"), Ascii("[A]\r\nk=v\r\nlonger=value\r\n[B]\r\nx=y\r\n")});
    // The last line deliberately has no newline, which lf_no_final_newline depends on.
    files.push_back({TEXT("lf.ini"), Ascii("[OEM]\n"
                                           "SplashWnd=picture.bmp\n"
                                           "SplashWndTime=1500\n"
                                           "[Other]\n"
                                           "last=no final newline")});
    files.push_back({TEXT("crlf.ini"), Ascii("[OEM]\r\n"
                                             "SplashWndTime=  250  \r\n"
                                             "SplashWnd=\"my picture.bmp\"\r\n")});
    // Accented letters appear in a value, a section name and a key name. The utf16 case queries
    // swap upper and lower case on those letters, which shows whether name matching folds case
    // beyond ASCII.
    files.push_back({TEXT("utf16.ini"), Utf16WithBom(TEXT("[Main]\r\n"
                                                          "word=caf\u00e9 \u20ac\r\n"
                                                          "quoted=\" \u00e9 \"\r\n"
                                                          "[\u00c9t\u00e9]\r\n"
                                                          "cl\u00e9=summer\r\n"))});
    files.push_back({TEXT("empty.ini"), Bytes{}});
    // The same key stands before the first section and inside [S] with different values, so the
    // printed value tells which of the two was found.
    files.push_back({TEXT("nosection.ini"), Ascii("k=before any section\r\n[S]\r\nk=in S\r\n")});
    files.push_back({TEXT("emptyname.ini"), FromFixture(fixtures::ProfileEmptyName())});
    return files;
}

// The arguments of one call and the label of its output line. RunQuery expects a list of names
// when section or key is null, and a single value otherwise. The size counts characters, including
// room for terminators, not bytes.
struct Query
{
    const char* name;
    const WCHAR* file;
    const WCHAR* section;
    const WCHAR* key;
    const WCHAR* fallback;
    DWORD size;
};

const WCHAR* const kMain = TEXT("main.ini");
// Twelve characters: it fits whole in the 64-character cases, while default_4 has room for at most
// three of them and a terminator.
const WCHAR* const kDefault = TEXT("DEFAULTVALUE");

// Lines are printed in table order and compared by position, so an entry inserted in the middle
// shifts every line after it on that side. Sizes are part of the case: several entries repeat one
// lookup and change only the size to reach a truncation boundary.
const Query kQueries[] = {
    {"long_64", kMain, TEXT("Main"), TEXT("long"), kDefault, 64},
    {"long_16", kMain, TEXT("Main"), TEXT("long"), kDefault, 16},
    {"long_20", kMain, TEXT("Main"), TEXT("long"), kDefault, 20},
    {"long_21", kMain, TEXT("Main"), TEXT("long"), kDefault, 21},
    {"long_2", kMain, TEXT("Main"), TEXT("long"), kDefault, 2},
    {"long_1", kMain, TEXT("Main"), TEXT("long"), kDefault, 1},
    {"default_4", kMain, TEXT("Main"), TEXT("absent"), kDefault, 4},
    {"default_spaces", kMain, TEXT("Main"), TEXT("absent"), TEXT("  d  "), 64},
    {"default_quoted", kMain, TEXT("Main"), TEXT("absent"), TEXT("\"q\""), 64},
    {"default_null", kMain, TEXT("Main"), TEXT("absent"), nullptr, 64},
    {"keys_8", kMain, TEXT("Main"), nullptr, kDefault, 8},
    {"keys_all", kMain, TEXT("Main"), nullptr, kDefault, 400},
    {"keys_dup", kMain, TEXT("dup"), nullptr, kDefault, 64},
    {"keys_missing_section", kMain, TEXT("Nowhere"), nullptr, kDefault, 64},
    {"sections_8", kMain, nullptr, nullptr, kDefault, 8},
    {"sections_all", kMain, nullptr, nullptr, kDefault, 64},
    {"sections_key_ignored", kMain, nullptr, TEXT("long"), kDefault, 64},
    {"spaced", kMain, TEXT("Main"), TEXT("spaced"), kDefault, 64},
    {"indented", kMain, TEXT("Main"), TEXT("indented key"), kDefault, 64},
    {"indented_padded", kMain, TEXT("Main"), TEXT("  indented key  "), kDefault, 64},
    {"dq", kMain, TEXT("Main"), TEXT("dq"), kDefault, 64},
    {"dq_5", kMain, TEXT("Main"), TEXT("dq"), kDefault, 5},
    {"sq", kMain, TEXT("Main"), TEXT("sq"), kDefault, 64},
    {"dqspace", kMain, TEXT("Main"), TEXT("dqspace"), kDefault, 64},
    {"dqopen", kMain, TEXT("Main"), TEXT("dqopen"), kDefault, 64},
    {"dqonlyend", kMain, TEXT("Main"), TEXT("dqonlyend"), kDefault, 64},
    {"dqmid", kMain, TEXT("Main"), TEXT("dqmid"), kDefault, 64},
    {"mixed_quotes", kMain, TEXT("Main"), TEXT("mixed"), kDefault, 64},
    {"tab", kMain, TEXT("Main"), TEXT("tab"), kDefault, 64},
    {"eq", kMain, TEXT("Main"), TEXT("eq"), kDefault, 64},
    {"inline", kMain, TEXT("Main"), TEXT("inline"), kDefault, 64},
    {"empty", kMain, TEXT("Main"), TEXT("empty"), kDefault, 64},
    {"emptyspaces", kMain, TEXT("Main"), TEXT("emptyspaces"), kDefault, 64},
    {"empty_key_name", kMain, TEXT("Main"), TEXT(""), kDefault, 64},
    {"case_upper", kMain, TEXT("MAIN"), TEXT("LONG"), kDefault, 64},
    {"case_lower", kMain, TEXT("main"), TEXT("mixedcase"), kDefault, 64},
    {"dup", kMain, TEXT("Main"), TEXT("dup"), kDefault, 64},
    {"dup_section", kMain, TEXT("Dup"), TEXT("k"), kDefault, 64},
    {"dup_section_second_only", kMain, TEXT("dup"), TEXT("k2"), kDefault, 64},
    {"commented", kMain, TEXT("Main"), TEXT("commented"), kDefault, 64},
    {"commented_direct", kMain, TEXT("Main"), TEXT(";commented"), kDefault, 64},
    {"hash", kMain, TEXT("Main"), TEXT("#hash"), kDefault, 64},
    {"novalue", kMain, TEXT("Main"), TEXT("novalue"), kDefault, 64},
    {"after_novalue", kMain, TEXT("Main"), TEXT("after"), kDefault, 64},
    {"spaced_section", kMain, TEXT("Spaced Section"), TEXT("in"), kDefault, 64},
    {"spaced_section_padded", kMain, TEXT("  Spaced Section  "), TEXT("in"), kDefault, 64},
    {"missing_section", kMain, TEXT("Nowhere"), TEXT("long"), kDefault, 64},
    {"missing_key", kMain, TEXT("Main"), TEXT("nokey"), kDefault, 64},
    {"missing_file", TEXT("missing.ini"), TEXT("Main"), TEXT("long"), kDefault, 64},
    {"missing_file_null_default", TEXT("missing.ini"), TEXT("Main"), TEXT("long"), nullptr, 64},
    {"short_keys_exact", TEXT("short.ini"), TEXT("A"), nullptr, kDefault, 10},
    {"short_keys_one_less", TEXT("short.ini"), TEXT("A"), nullptr, kDefault, 9},
    {"short_keys_2", TEXT("short.ini"), TEXT("A"), nullptr, kDefault, 2},
    {"short_sections_exact", TEXT("short.ini"), nullptr, nullptr, kDefault, 5},
    {"short_sections_one_less", TEXT("short.ini"), nullptr, nullptr, kDefault, 4},
    {"lf_picture", TEXT("lf.ini"), TEXT("OEM"), TEXT("SplashWnd"), kDefault, 64},
    {"lf_time", TEXT("lf.ini"), TEXT("OEM"), TEXT("SplashWndTime"), kDefault, 16},
    {"lf_no_final_newline", TEXT("lf.ini"), TEXT("Other"), TEXT("last"), kDefault, 64},
    {"crlf_time", TEXT("crlf.ini"), TEXT("OEM"), TEXT("SplashWndTime"), kDefault, 16},
    {"crlf_picture", TEXT("crlf.ini"), TEXT("OEM"), TEXT("SplashWnd"), kDefault, 64},
    {"utf16_word", TEXT("utf16.ini"), TEXT("Main"), TEXT("word"), kDefault, 64},
    {"utf16_quoted", TEXT("utf16.ini"), TEXT("Main"), TEXT("quoted"), kDefault, 64},
    {"utf16_section_case", TEXT("utf16.ini"), TEXT("\u00e9T\u00c9"), TEXT("cl\u00e9"), kDefault,
     64},
    {"utf16_key_case", TEXT("utf16.ini"), TEXT("\u00c9t\u00e9"), TEXT("CL\u00c9"), kDefault, 64},
    {"utf16_exact_case", TEXT("utf16.ini"), TEXT("\u00c9t\u00e9"), TEXT("cl\u00e9"), kDefault, 64},
    {"empty_file", TEXT("empty.ini"), TEXT("Main"), TEXT("k"), kDefault, 64},
    {"empty_file_sections", TEXT("empty.ini"), nullptr, nullptr, kDefault, 64},
    {"before_any_section", TEXT("nosection.ini"), TEXT(""), TEXT("k"), kDefault, 64},
    {"after_keyless_lines", TEXT("nosection.ini"), TEXT("S"), TEXT("k"), kDefault, 64},
    {"keys_1", TEXT("short.ini"), TEXT("A"), nullptr, kDefault, 1},
    {"sections_1", TEXT("short.ini"), nullptr, nullptr, kDefault, 1},
    {"sections_2", TEXT("short.ini"), nullptr, nullptr, kDefault, 2},
    {"empty_file_sections_1", TEXT("empty.ini"), nullptr, nullptr, kDefault, 1},
    {"empty_file_sections_2", TEXT("empty.ini"), nullptr, nullptr, kDefault, 2},
    {"empty_section_keys", kMain, TEXT("Nowhere"), nullptr, kDefault, 2},
    {"missing_file_sections", TEXT("missing.ini"), nullptr, nullptr, kDefault, 64},
    {"missing_file_keys", TEXT("missing.ini"), TEXT("Main"), nullptr, kDefault, 64},
    {"empty_name_value", TEXT("emptyname.ini"), TEXT(""), TEXT("k"), kDefault, 64},
    {"empty_name_keys", TEXT("emptyname.ini"), TEXT(""), nullptr, kDefault, 64},
    {"empty_name_sections", TEXT("emptyname.ini"), nullptr, nullptr, kDefault, 64},
};

// Creates or replaces the file, so content left by an earlier run does not survive. True means
// that every byte was written; a short write counts as failure.
bool WriteAll(const WString& path, const Bytes& bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Stays 0 for an empty file, where WriteFile is skipped, and so still equals the byte count in
    // the final comparison.
    DWORD written = 0;
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                               &written, nullptr);
    // The file was opened without sharing, so it has to be closed before a query can open it for
    // reading.
    CloseHandle(file);
    return ok && written == bytes.size();
}

// Printable ASCII as itself, everything else (and the backslash) as an escape.
std::string Escape(const WCHAR* text, size_t length)
{
    // The length is explicit because lists hold NULs between their names; stopping at the first
    // one would hide the rest.
    std::string out;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned c = text[i];
        if (c == 0)
            out += "\\0";
        else if (c >= 0x20 && c < 0x7F && c != '\\')
            out += static_cast<char>(c);
        else
            out += probe::Format("\\u%04x", c);
    }
    return out;
}

// Makes one call and splits the buffer into three parts: up to and including the terminator, the
// remainder of the requested size, and the guard characters after it. The parts are reported
// separately so that two implementations returning the same text still differ if one also touches
// later characters.
void RunQuery(const WString& directory, const Query& q)
{
    // The path has to carry the directory, since Windows looks for a bare file name in its own
    // directory instead.
    const WString path = directory + q.file;
    std::vector<WCHAR> buffer(q.size + kGuardLength, kGuard);
    // A recognisable starting value: if the call leaves the last error alone, the line shows
    // err=deadbeef.
    SetLastError(0xDEADBEEF);
    // Receives q.size rather than the vector's size, which is what puts the guard characters out
    // of bounds for the call.
    const DWORD ret =
        GetPrivateProfileStringW(q.section, q.key, q.fallback, buffer.data(), q.size, path.c_str());
    // Read at once, before the string building and printing below can change it.
    const DWORD error = GetLastError();
    // Up to the terminator: one NUL for a value, two for a list (one for an empty list).
    const bool list = !q.section || !q.key;
    // Ends as the count of characters up to and including the terminator, or as q.size if none is
    // found. For a list holding k and longer, the NULs at counts 2 and 9 each follow a letter, so
    // the scan goes on and stops at 10.
    size_t shown = 0;
    while (shown < q.size)
    {
        ++shown;
        // The test for the first character must come before the look at the previous one, because
        // at shown == 1 that index would wrap below zero. It also ends an empty list at its single
        // NUL.
        if (buffer[shown - 1] == 0 && (!list || shown == 1 || buffer[shown - 2] == 0))
            break;
    }
    // An empty range counts as untouched, so a result that fills the whole size prints
    // rest=untouched.
    const auto untouched = [&](size_t from, size_t to)
    {
        return std::all_of(buffer.begin() + from, buffer.begin() + to,
                           [](WCHAR c) { return c == kGuard; });
    };
    const std::string rest =
        untouched(shown, q.size) ? "untouched" : Escape(buffer.data() + shown, q.size - shown);
    // Only the two numbers go through Format, whose buffer holds 64 bytes and cuts off longer
    // text. The escaped parts can be much longer and are joined as strings.
    probe::PrintLine(q.name,
                     probe::Format("ret=%lu err=%lx ", static_cast<unsigned long>(ret),
                                   static_cast<unsigned long>(error)) +
                         "buf=" + Escape(buffer.data(), shown) + " rest=" + rest +
                         (untouched(q.size, buffer.size()) ? " past=untouched" : " past=WRITTEN"));
}

} // namespace

namespace probe::cases
{

// Stops with 2 at the first file that cannot be written, before any result line is printed. A
// lookup that fails is itself a result, so the queries do not affect the return value. The files
// are left in the directory.
int Profile(const WString& directory)
{
    for (const SettingsFile& file : Files())
        if (!WriteAll(directory + file.name, file.bytes))
        {
            std::fprintf(stderr, "diffprobe: cannot write a settings file (error %lu)\n",
                         static_cast<unsigned long>(GetLastError()));
            return 2;
        }
    for (const Query& q : kQueries)
        RunQuery(directory, q);
    return 0;
}

} // namespace probe::cases
