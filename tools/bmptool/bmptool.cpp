// bmptool: inspects and converts BMP files and 16-colour run-length files with the image
// library, on the display it runs on: that display's depth decides what the BMP reader
// accepts and whether run-length data can be written. The same source builds for Windows and
// for the POSIX layer.
#include "byte_reader.h"
#include "dibapi.h"
#include "output_file.h"
#include "splashwnd_version.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

// These values are the process's exit status, and kUsage spells out the same numbers, so the two
// change together.
enum ExitCode
{
    kExitOk = 0,
    kExitUsage = 1,
    kExitFile = 2,
    kExitRefused = 3,
    kExitNotWritten = 4,
};

constexpr char kUsage[] =
    "usage: bmptool <command>\n"
    "  info FILE          print the file's headers, its colour count, and what the BMP\n"
    "                     reader says of it on this display\n"
    "  convert IN OUT [--bits N] [--rle]\n"
    "                     read the BMP file IN and write it to OUT through a device bitmap,\n"
    "                     at N bits per pixel (1, 4, 8, 16, 24 or 32; default: IN's), run-\n"
    "                     length compressed with --rle when N (4 or 8) is the display's depth\n"
    "  rle16 IN OUT       save the 16-colour run-length file IN as the 4-bit BMP file OUT\n"
    "exit status: 0 done, 1 usage error, 2 a file could not be opened, read or written,\n"
    "             3 the input was refused, 4 the output could not be made\n";

// The structures match the file byte for byte, 14 and 40 bytes, so CmdInfo can fetch both headers
// as one block of 54.
constexpr size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr size_t kInfoHeaderSize = sizeof(BITMAPINFOHEADER);

using Args = std::vector<CString>;

// Lets UniqueBitmap own a GDI bitmap: the handle is deleted when the command returns, on the
// refused and failed paths too, and never for a null handle.
struct BitmapDeleter
{
    void operator()(HBITMAP hBitmap) const { ::DeleteObject(hBitmap); }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

std::string Utf8(LPCTSTR lpsz)
{
    // A length of -1 makes the count include the terminator: a single é gives 3, two bytes and the
    // NUL. So 1 means an empty string and 0 a failed conversion, and both come back as an empty
    // string.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, lpsz, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string text(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, lpsz, -1, text.data(), n, nullptr, nullptr);
    // The second call wrote the terminator into the string as well; without this it would count as
    // a character of the text.
    text.pop_back();
    return text;
}

// Prints the problem and then the whole help text to stderr, and returns the exit code so that a
// caller can report and leave in one statement.
int Usage(const char* problem)
{
    std::fprintf(stderr, "bmptool: %s\n%s", problem, kUsage);
    return kExitUsage;
}

// Like Usage, returns the code it is given, so each failing step is a single return; the help text
// is left out because the command line itself was right.
int Fail(int code, const CString& file, const std::string& problem)
{
    std::fprintf(stderr, "bmptool: %s: %s\n", Utf8(file).c_str(), problem.c_str());
    return code;
}

// kExitOk when the file is open for reading, else kExitFile after saying so. Only regular
// files are read: the open does not wait for a pipe's writer, and a pipe or device is refused.
int OpenInput(CFile& file, const CString& name)
{
    if (!file.Open(name, CFile::modeRead | CFile::shareDenyWrite))
        return Fail(kExitFile, name, "cannot open the file");
    if (::GetFileType(file.m_hFile) != FILE_TYPE_DISK)
        return Fail(kExitFile, name, "not a regular file");
    return kExitOk;
}

int DisplayDepth()
{
    const HDC hDC = ::GetDC(nullptr);
    // Colour depth is bits per plane times planes: a 16-colour screen with 4 planes of 1 bit gives
    // 4, as does one with a single plane of 4 bits.
    const int depth = ::GetDeviceCaps(hDC, BITSPIXEL) * ::GetDeviceCaps(hDC, PLANES);
    ::ReleaseDC(nullptr, hDC);
    return depth;
}

const char* CompressionName(DWORD compression)
{
    switch (compression)
    {
    case BI_RGB:
        return "BI_RGB";
    case BI_RLE8:
        return "BI_RLE8";
    case BI_RLE4:
        return "BI_RLE4";
    case BI_BITFIELDS:
        return "BI_BITFIELDS";
    default:
        return "unknown";
    }
}

// printf's %u and %d for the Win32 integer types, which are long on Windows.
unsigned Unsigned(std::uint32_t value)
{
    return value;
}
int Signed(std::int32_t value)
{
    return value;
}

// The headers as stored, each field printed where the file holds it.
void PrintHeaders(std::span<const std::uint8_t> head, ULONGLONG length)
{
    std::printf("file size: %llu\n", static_cast<unsigned long long>(length));
    bytes::ByteReader reader(head);
    const auto type = reader.U16();
    const auto size = reader.U32();
    const auto reserved1 = reader.U16();
    const auto reserved2 = reader.U16();
    const auto offBits = reader.U32();
    // Testing the last field covers them all. It needs four bytes, at least as many as any field
    // before it, and what remains never grows, so if it could be read the earlier ones were read
    // too.
    if (!offBits)
    {
        std::printf("file header: too short\n");
        return;
    }
    std::printf("bfType: 0x%04X\nbfSize: %u\nbfReserved: %u %u\nbfOffBits: %u\n", *type, *size,
                *reserved1, *reserved2, *offBits);
    // The eleven reads below are dereferenced unchecked and rest on this test: three of 4 bytes,
    // two of 2 and six of 4 make exactly the 40 bytes asked for here.
    if (reader.Remaining() < kInfoHeaderSize)
    {
        std::printf("info header: too short\n");
        return;
    }
    BITMAPINFO bmi{};
    BITMAPINFOHEADER& h = bmi.bmiHeader;
    // The reads must stay in the order of the fields in the file, because each one moves the
    // reader on by its own size.
    h.biSize = *reader.U32();
    h.biWidth = *reader.S32();
    h.biHeight = *reader.S32();
    h.biPlanes = *reader.U16();
    h.biBitCount = *reader.U16();
    h.biCompression = *reader.U32();
    h.biSizeImage = *reader.U32();
    h.biXPelsPerMeter = *reader.S32();
    h.biYPelsPerMeter = *reader.S32();
    h.biClrUsed = *reader.U32();
    h.biClrImportant = *reader.U32();
    std::printf("biSize: %u\nbiWidth: %d\nbiHeight: %d\nbiPlanes: %u\nbiBitCount: %u\n"
                "biCompression: %u (%s)\nbiSizeImage: %u\nbiXPelsPerMeter: %d\n"
                "biYPelsPerMeter: %d\nbiClrUsed: %u\nbiClrImportant: %u\ncolours: %u\n",
                Unsigned(h.biSize), Signed(h.biWidth), Signed(h.biHeight), Unsigned(h.biPlanes),
                Unsigned(h.biBitCount), Unsigned(h.biCompression), CompressionName(h.biCompression),
                Unsigned(h.biSizeImage), Signed(h.biXPelsPerMeter), Signed(h.biYPelsPerMeter),
                Unsigned(h.biClrUsed), Unsigned(h.biClrImportant), Unsigned(GetBmpColorCount(bmi)));
}

// Prints the stored headers before trying the reader, so a file that the reader refuses is still
// described; the refusal then shows in the exit status.
int CmdInfo(const Args& args)
{
    if (args.size() != 1)
        return Usage("'info' takes one file");
    CFile file;
    if (const int code = OpenInput(file, args[0]))
        return code;
    std::uint8_t head[kFileHeaderSize + kInfoHeaderSize];
    // A short file gives fewer bytes than the buffer holds. The span passed on is cut to that
    // count, so PrintHeaders says which header is too short instead of printing uninitialised
    // bytes.
    const UINT got = file.Read(head, sizeof head);
    PrintHeaders(std::span<const std::uint8_t>(head, got), file.GetLength());
    std::printf("display: %d bits per pixel\n", DisplayDepth());

    // The header read moved the file position, and the BMP reader has to begin at the file header
    // again.
    file.SeekToBegin();
    BITMAPINFO bmi{};
    RGBQUAD colors[256]{};
    CString message;
    const UniqueBitmap bitmap(ReadBmpFile(nullptr, &file, &bmi, colors, &message, TRUE));
    if (!bitmap)
    {
        std::printf("reader: refused: %s\n", Utf8(message).c_str());
        return kExitRefused;
    }
    std::printf("reader: accepted\n");
    return kExitOk;
}

// The reason WriteBmpFile gave none: run-length data it was to ask the display for, or a depth.
std::string NotWrittenReason(const BITMAPINFOHEADER& h, BOOL bCompress)
{
    const int bits = h.biBitCount;
    const int depth = DisplayDepth();
    // Rounds the display's depth down to a depth of 24, 8, 4 or 1: 32 becomes 24 and 16 becomes 8.
    // On a 16-bit display a compressed 8-bit request is therefore put down to the driver, while a
    // compressed 4-bit one gets the general reason.
    const int mapped = depth >= 24 ? 24 : depth >= 8 ? 8 : depth >= 4 ? 4 : 1;
    if (bCompress && (bits == 4 || bits == 8) && bits == mapped)
        return "this display's graphics driver makes no run-length data at " +
               std::to_string(bits) + " bits per pixel (write it without --rle)";
    return "the picture cannot be written at " + std::to_string(bits) + " bits per pixel";
}

// Writes hBitmap to name: a regular file replaced whole, or a new one; nothing else is written,
// and name is left as it was when anything fails.
int WriteOut(const CString& name, HBITMAP hBitmap, BITMAPINFO record, const RGBQUAD* pColors,
             CPalette* pPalette, BOOL bCompress, int nWidth, int nHeight)
{
    // Checked before anything is created, so a folder or device given as OUT is refused without a
    // new file appearing beside it.
    if (const char* problem = OutputProblem(name))
        return Fail(kExitFile, name, problem);
    // From here on each early return relies on this object's destructor to close and remove the
    // unfinished file.
    COutputFile out(name);
    if (!out.Create())
        return Fail(kExitFile, name, "cannot create the file");
    BOOL bWritten = FALSE;
    // Write errors are caught here and not left to Run, whose handler would report them as a
    // failure to read.
    try
    {
        bWritten =
            WriteBmpFile(pPalette, &out, &record, pColors, hBitmap, bCompress, nWidth, nHeight);
    }
    catch (CFileException* e)
    {
        // Framework exceptions are thrown as pointers, and the handler that ends one has to delete
        // it.
        e->Delete();
        return Fail(kExitFile, name, "cannot write the file");
    }
    // FALSE without an exception means the picture could not be made in this form, not that the
    // disk failed, hence a different exit code from the one above.
    if (!bWritten)
        return Fail(kExitNotWritten, name, NotWrittenReason(record.bmiHeader, bCompress));
    // Finish has to come before Replace, which refuses to move a file that is still open.
    if (!out.Finish())
        return Fail(kExitFile, name, "cannot write the file");
    if (!out.Replace())
        return Fail(kExitFile, name, "cannot replace the file");
    // WriteBmpFile was given the address of this copy, and what it left there is what gets
    // reported. CmdConvert passes width and height as 0, so the printed size depends on it filling
    // them in.
    const BITMAPINFOHEADER& h = record.bmiHeader;
    std::printf("%s: %d x %d, %u bits per pixel, %s\n", Utf8(name).c_str(), Signed(h.biWidth),
                Signed(h.biHeight), Unsigned(h.biBitCount), CompressionName(h.biCompression));
    // Compression was asked for but the header still says BI_RGB: the file is complete and the
    // exit status stays 0, so this line is the only sign that --rle had no effect.
    if (bCompress && h.biCompression == BI_RGB)
        std::printf("not compressed: run-length data needs 4 or 8 bits per pixel on a display "
                    "of that depth (this one has %d)\n",
                    DisplayDepth());
    return kExitOk;
}

std::optional<WORD> ParseBits(const CString& text)
{
    // Compares text, not numbers, so only the exact spellings pass: "8" is taken, while "08", "+8"
    // and "8 " are refused.
    for (const WORD bits : {1, 4, 8, 16, 24, 32})
        if (Utf8(text) == std::to_string(bits))
            return bits;
    return std::nullopt;
}

int CmdConvert(const Args& args)
{
    Args files;
    std::optional<WORD> bits;
    BOOL bCompress = FALSE;
    // Options may stand before, between or after the two names, and a repeated --bits overrides
    // the earlier one.
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == _T("--rle"))
            bCompress = TRUE;
        else if (args[i] == _T("--bits"))
        {
            // Steps on to the option's value. The end test must come first, since with --bits as
            // the last argument i now equals the size and args[i] would be out of range.
            if (++i == args.size() || !(bits = ParseBits(args[i])))
                return Usage("--bits wants 1, 4, 8, 16, 24 or 32");
        }
        else
            files.push_back(args[i]);
    }
    // An unknown option is collected as a file name, so "convert a.bmp b.bmp --fast" has three
    // names and ends here.
    if (files.size() != 2)
        return Usage("usage: convert IN OUT [--bits N] [--rle]");

    CFile in;
    if (const int code = OpenInput(in, files[0]))
        return code;
    BITMAPINFO bmi{};
    RGBQUAD colors[256]{};
    CString message;
    const UniqueBitmap bitmap(ReadBmpFile(nullptr, &in, &bmi, colors, &message, TRUE));
    if (!bitmap)
        return Fail(kExitRefused, files[0], Utf8(message));
    in.Close(); // IN may be OUT, which is replaced

    CPalette palette;
    // When no palette is made, WriteOut gets a null pointer instead of the empty palette object.
    const BOOL bPalette = CreateBmpPalette(&bmi, colors, &palette);
    // Describes the output, not the input: a plain header with one plane and the requested depth,
    // or the input's depth without --bits. Compression starts as BI_RGB even with --rle, which
    // travels separately as bCompress.
    BITMAPINFO record{};
    record.bmiHeader = {static_cast<DWORD>(kInfoHeaderSize),
                        0,
                        0,
                        1,
                        bits.value_or(bmi.bmiHeader.biBitCount),
                        BI_RGB,
                        0,
                        0,
                        0,
                        0,
                        0};
    // Written bottom-up, the form every reader takes and run-length data needs.
    return WriteOut(files[1], bitmap.get(), record, colors, bPalette ? &palette : nullptr,
                    bCompress, bmi.bmiHeader.biWidth, std::abs(bmi.bmiHeader.biHeight));
}

// Unlike CmdConvert, passes the header filled in by the reader straight on to the writer, with no
// palette and no compression.
int CmdRle16(const Args& args)
{
    if (args.size() != 2)
        return Usage("usage: rle16 IN OUT");
    CFile in;
    if (const int code = OpenInput(in, args[0]))
        return code;
    BITMAPINFO record{};
    RGBQUAD colors[16]{};
    const UniqueBitmap bitmap(ReadRle16File(nullptr, &in, &record.bmiHeader, colors));
    if (!bitmap)
        return Fail(kExitRefused, args[0], "not a whole 16-colour run-length file");
    in.Close(); // IN may be OUT, which is replaced
    // BITMAPINFO has room for one colour only, so the full table of 16 goes to WriteOut separately
    // as colors.
    record.bmiColors[0] = colors[0];
    return WriteOut(args[1], bitmap.get(), record, colors, nullptr, FALSE, record.bmiHeader.biWidth,
                    record.bmiHeader.biHeight);
}

// Picks the command and turns file exceptions that escape it into an exit code. Command names are
// matched exactly, including case.
int Run(const Args& argv)
{
    if (argv.empty())
        return Usage("no command given");
    const CString& command = argv[0];
    const Args args(argv.begin() + 1, argv.end());
    try
    {
        if (command == _T("--help") || command == _T("-h") || command == _T("help"))
        {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (command == _T("--version"))
        {
            std::printf("bmptool %s\n", kSplashWndVersion);
            return kExitOk;
        }
        if (command == _T("info"))
            return CmdInfo(args);
        if (command == _T("convert"))
            return CmdConvert(args);
        if (command == _T("rle16"))
            return CmdRle16(args);
    }
    catch (CFileException* e)
    {
        // Copied first, because the name belongs to the exception and goes with it on Delete.
        const CString name = e->m_strFileName;
        e->Delete();
        return Fail(kExitFile, name, "cannot read the file");
    }
    return Usage(("unknown command '" + Utf8(command) + "'").c_str());
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    // Skips the program's own name, so that element 0 is the command, as Run expects.
    return Run(Args(argv + 1, argv + argc));
}
#else
// Arguments are UTF-8; the framework's strings are UTF-16.
int main(int argc, char** argv)
{
    Args args;
    for (int i = 1; i < argc; ++i)
    {
        const int n = ::MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, nullptr, 0);
        // The count includes the terminator and is 0 on failure. Keeping at least one NUL turns an
        // argument that cannot be converted into an empty string, so the arguments after it keep
        // their places.
        std::u16string text(static_cast<size_t>(std::max(n, 1)), u'\0');
        if (n > 0)
            ::MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, text.data(), n);
        // Going through c_str ends the string at the terminator, which text holds as an ordinary
        // character.
        args.emplace_back(text.c_str());
    }
    return Run(args);
}
#endif
