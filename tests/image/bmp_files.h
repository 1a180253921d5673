// BMP files made field by field for the reader's tests, written to a scratch file, read with
// ReadBmpFile, and the device bitmap's pixels read back through the Win32 API alone.
#pragma once

#include "dibapi.h"
#include "stretch_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bmptest
{

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A BMP file's fields; File() lays them out as the format does, with bfOffBits and (for
// run-length data) biSizeImage filled in.
struct Bmp
{
    std::uint32_t infoSize = 40;
    std::int32_t width = 3;
    std::int32_t height = 2;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = BI_RGB;
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;
    std::vector<std::uint32_t> masks; // written after the info header
    std::vector<RGBQUAD> colors;
    Bytes bits;
    char signature[2] = {'B', 'M'};

    Bytes File() const
    {
        Bytes out;
        out.push_back(static_cast<std::uint8_t>(signature[0]));
        out.push_back(static_cast<std::uint8_t>(signature[1]));
        const auto offBits =
            static_cast<std::uint32_t>(14 + infoSize + 4 * masks.size() + 4 * colors.size());
        Put32(out, offBits + static_cast<std::uint32_t>(bits.size()));
        Put32(out, 0);
        Put32(out, offBits);
        Put32(out, infoSize);
        Put32(out, static_cast<std::uint32_t>(width));
        Put32(out, static_cast<std::uint32_t>(height));
        Put16(out, 1);
        Put16(out, bitCount);
        Put32(out, compression);
        const bool runLength = compression == BI_RLE8 || compression == BI_RLE4;
        Put32(out,
              sizeImage != 0 || !runLength ? sizeImage : static_cast<std::uint32_t>(bits.size()));
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, clrUsed);
        Put32(out, 0);
        out.resize(14 + infoSize, 0);
        for (std::uint32_t mask : masks)
            Put32(out, mask);
        for (const RGBQUAD& q : colors)
            out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
        out.insert(out.end(), bits.begin(), bits.end());
        return out;
    }
};

// n colours whose entries name their index (red 0x40 + i, green i, blue 0x80), reserved 0x5A.
inline std::vector<RGBQUAD> IndexColors(std::size_t n)
{
    std::vector<RGBQUAD> colors;
    for (std::size_t i = 0; i < n; ++i)
        colors.push_back({0x80, static_cast<BYTE>(i), static_cast<BYTE>(0x40 + i), 0x5A});
    return colors;
}

inline COLORREF IndexColor(std::size_t i)
{
    return RGB(static_cast<BYTE>(0x40 + i), static_cast<BYTE>(i), 0x80);
}

// A valid 8-bit bottom-up file of width x height with nColors colours; pixel (x, y), y from
// the top, has index (x + 2y) % nColors.
inline Bmp EightBit(int width, int height, std::uint32_t nColors = 16)
{
    Bmp bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.clrUsed = nColors == 256 ? 0 : nColors;
    bmp.colors = IndexColors(nColors);
    const int stride = (width + 3) & ~3;
    bmp.bits.assign(static_cast<std::size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp.bits[static_cast<std::size_t>((height - 1 - y) * stride + x)] =
                static_cast<std::uint8_t>((x + 2 * y) % static_cast<int>(nColors));
    return bmp;
}

// The text of an English message, for failure output.
inline std::string Narrow(const CString& str)
{
    std::string text;
    for (int i = 0; i < str.GetLength(); ++i)
        text += static_cast<char>(str[i]);
    return text;
}

// A bottom-up bit-field file of one row with the given masks and pixel bytes.
inline Bmp BitFields(std::uint16_t bitCount, std::vector<std::uint32_t> masks, int width,
                     Bytes bits)
{
    Bmp bmp;
    bmp.bitCount = bitCount;
    bmp.width = width;
    bmp.height = 1;
    bmp.compression = BI_BITFIELDS;
    bmp.masks = std::move(masks);
    bmp.bits = std::move(bits);
    return bmp;
}

// What a reading leaves: the bitmap (owned), the header buffer, the colour table and message,
// all of them prefilled with markers before the call.
struct Reading
{
    HBITMAP bitmap = nullptr;
    BITMAPINFO header{};
    RGBQUAD colors[256]{};
    CString message;

    Reading()
    {
        std::memset(&header, 0xAB, sizeof(header));
        std::memset(colors, 0xFF, sizeof(colors));
        message = _T("before");
    }
    ~Reading()
    {
        if (bitmap != nullptr)
            ::DeleteObject(bitmap);
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    bool HeaderUntouched() const
    {
        const auto* p = reinterpret_cast<const BYTE*>(&header);
        for (std::size_t i = 0; i < sizeof(header); ++i)
            if (p[i] != 0xAB)
                return false;
        return true;
    }
    bool ColorsUntouchedFrom(std::size_t first) const
    {
        const auto* p = reinterpret_cast<const BYTE*>(colors + first);
        for (std::size_t i = 0; i < (256 - first) * sizeof(RGBQUAD); ++i)
            if (p[i] != 0xFF)
                return false;
        return true;
    }
};

// A scratch file of the current test's name in the working folder.
class ScratchFile
{
public:
    explicit ScratchFile(const Bytes& content)
    {
        m_strPath = _T("bmp_read_");
        for (const char* p = ::testing::UnitTest::GetInstance()->current_test_info()->name();
             *p != '\0'; ++p)
            m_strPath += (*p == '/' ? _T('_') : static_cast<TCHAR>(*p));
        m_strPath += _T(".tmp");
        CFile file;
        EXPECT_TRUE(file.Open(m_strPath, CFile::modeCreate | CFile::modeWrite));
        file.Write(content.data(), static_cast<UINT>(content.size()));
        file.Close();
    }
    ~ScratchFile() { ::DeleteFileW(m_strPath); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const CString& Path() const { return m_strPath; }

private:
    CString m_strPath;
};

// Reads content as a BMP file through CFile, as start-up does (temporary palette).
inline void Read(const Bytes& content, Reading& reading, BOOL bTempPalette = TRUE,
                 CPalette* pPalette = nullptr)
{
    const ScratchFile scratch(content);
    CFile file;
    ASSERT_TRUE(file.Open(scratch.Path(), CFile::shareDenyWrite));
    reading.bitmap = ReadBmpFile(pPalette, &file, &reading.header, reading.colors, &reading.message,
                                 bTempPalette);
}

// A device bitmap's pixels at 32 bits per pixel, top row first.
using stretchtest::Pixels;

inline Pixels ReadBack(HBITMAP hBitmap)
{
    BITMAP bm{};
    ::GetObjectW(hBitmap, sizeof(bm), &bm);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = bm.bmWidth;
    bmi.bmiHeader.biHeight = -bm.bmHeight;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight * 4);
    const HDC hdc = ::GetDC(nullptr);
    const int lines = ::GetDIBits(hdc, hBitmap, 0, static_cast<UINT>(bm.bmHeight), bits.data(),
                                  &bmi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, hdc);
    EXPECT_EQ(lines, bm.bmHeight);
    Pixels pixels{bm.bmWidth, bm.bmHeight, {}};
    for (std::size_t i = 0; i + 3 < bits.size(); i += 4)
        pixels.colors.push_back(RGB(bits[i + 2], bits[i + 1], bits[i]));
    return pixels;
}

} // namespace bmptest
