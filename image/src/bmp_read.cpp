// The BMP file reader: a whole file into a device bitmap of the display's format, its header
// and colour table handed back to the caller. Every field is read through one bounded cursor
// over the file's image, and a file whose header announces more than the file holds is refused
// before anything is copied out or handed to CreateDIBitmap.
#include "dibapi.h"
#include "global_block.h"
#include "row_bytes.h"

#include "byte_reader.h"
#include "fuzz_limits.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>

namespace
{

constexpr WORD nBmpSignature = 0x4D42; // "BM"
constexpr UINT nFileHeaderBytes = 14;
constexpr DWORD nInfoHeaderBytes = 40;
constexpr UINT nHeaderCopyBytes = sizeof(BITMAPINFO); // the header and the 4 bytes after it
constexpr DWORD nMaxColors = 256;                     // the caller's colour table
constexpr DWORD nMaskBytes = 3 * sizeof(DWORD);       // BI_BITFIELDS after a 40-byte header
// The remainder of the file is read with one 32-bit count.
constexpr ULONGLONG nMaxFileBytes = 0xFFFFFFFF;
// Run-length data does not bound the picture's size (a delta or an early end of bitmap
// announces any size in a few bytes), so such pictures are held to 4096 x 4096 pixels' worth.
constexpr std::uint64_t nMaxRunLengthPixels = bytes::PictureLimit(std::uint64_t{1} << 24);

constexpr LPCTSTR szNoFileHeader = _T("File do not contain bitmap header.");
constexpr LPCTSTR szInvalidHeader = _T("Invalid header in file.");
constexpr LPCTSTR szNoMemory = _T("Not enough memory on ReadBmpFile.");
constexpr LPCTSTR szNoLock = _T("Not enough memory handlers.");
constexpr LPCTSTR szReadError = _T("Error acessing file.");
constexpr LPCTSTR szNotCreated = _T("Error creating Bitmap, incompatible format.");
constexpr LPCTSTR szDepthParts[] = {
    _T("The BMP was compressed in a 256 color system,"),
    _T(" and this system supports only 16 colors. "),
    _T("Change Windows Setup or save the file "),
    _T("in the original system without compression."),
};
constexpr LPCTSTR szTooLarge = _T("The file is too large to be read as a bitmap.");
constexpr LPCTSTR szNoInfoHeader = _T("The file is too short for a bitmap information header.");
constexpr LPCTSTR szTooManyColors = _T("The bitmap's colour table has more than 256 entries.");
constexpr LPCTSTR szTruncated =
    _T("The file is too short for the colour table and pixels its header announces.");
constexpr LPCTSTR szUnendedRunLength =
    _T("The run-length pixel data does not end within the file.");
constexpr LPCTSTR szRunLengthTooLarge = _T("The run-length picture is larger than can be read.");

constexpr BYTE nRleEscape = 0;
constexpr BYTE nRleEndOfLine = 0;
constexpr BYTE nRleEndOfBitmap = 1;
constexpr BYTE nRleDelta = 2;

// The fields of the info header the reader itself looks at.
struct InfoFields
{
    DWORD nSize = 0;
    LONG nWidth = 0;
    LONG nHeight = 0;
    WORD nBitCount = 0;
    DWORD nCompression = 0;
    DWORD nSizeImage = 0;
    DWORD nClrUsed = 0;
};

InfoFields ReadInfoFields(std::span<const BYTE> info)
{
    bytes::ByteReader reader(info);
    InfoFields fields;
    fields.nSize = reader.U32().value_or(0);
    fields.nWidth = reader.S32().value_or(0);
    fields.nHeight = reader.S32().value_or(0);
    reader.Skip(sizeof(WORD)); // biPlanes
    fields.nBitCount = reader.U16().value_or(0);
    fields.nCompression = reader.U32().value_or(0);
    fields.nSizeImage = reader.U32().value_or(0);
    reader.Skip(2 * sizeof(LONG)); // pixels per metre
    fields.nClrUsed = reader.U32().value_or(0);
    return fields;
}

// Run-length data is read this far only when the depth of the display allows it.
bool IsRunLength(DWORD nCompression)
{
    return nCompression == BI_RLE8 || nCompression == BI_RLE4;
}

// Bit fields are uncompressed rows: only other compressions face the display's depth.
bool FacesDepthTest(DWORD nCompression)
{
    return nCompression != BI_RGB && nCompression != BI_BITFIELDS;
}

int QuantisedDepth(int nBitsPerPixel)
{
    if (nBitsPerPixel >= 24)
        return 24;
    if (nBitsPerPixel >= 8)
        return 8;
    if (nBitsPerPixel >= 4)
        return 4;
    return 1;
}

std::uint64_t Magnitude(LONG nValue)
{
    return nValue < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(nValue)
                      : static_cast<std::uint64_t>(nValue);
}

// Walks the run-length records from the start of the bits as a decoder reads them. True when
// the stream comes to its end (end of bitmap, or a line past the top) within the data.
bool RunLengthEndsWithin(std::span<const BYTE> bits, bool bFourBits, std::uint64_t nLines)
{
    bytes::ByteReader reader(bits);
    std::uint64_t nLine = 0;
    while (nLine < nLines)
    {
        // Encoded runs, most of a stream, end no line: what follows them is an escape.
        reader.SkipPairsUntil(nRleEscape);
        const auto escape = reader.U8();
        const auto value = reader.U8();
        if (!escape || !value)
            return false;
        switch (*value)
        {
        case nRleEndOfLine:
            ++nLine;
            break;
        case nRleEndOfBitmap:
            return true;
        case nRleDelta:
        {
            const auto dx = reader.U8();
            const auto dy = reader.U8();
            if (!dx || !dy)
                return false;
            nLine += *dy;
            break;
        }
        default:
        {
            // An absolute run, padded to a whole number of 16-bit words.
            const std::size_t nBytes = bFourBits ? (*value + 1u) / 2u : *value;
            if (!reader.Skip((nBytes + 1u) & ~std::size_t{1}))
                return false;
            break;
        }
        }
    }
    return true;
}

// Where the colour table and the bits lie in the data after the file header.
struct Layout
{
    DWORD nColors = 0;
    std::size_t nTableOffset = 0;
    std::size_t nBitsOffset = 0;
};

Layout LayoutOf(const BITMAPINFO& bmi, const InfoFields& fields)
{
    Layout layout;
    layout.nColors = GetBmpColorCount(bmi);
    // A 40-byte header with bit fields keeps its three masks between header and table.
    const std::size_t nMasks =
        fields.nCompression == BI_BITFIELDS && fields.nSize == nInfoHeaderBytes ? nMaskBytes : 0;
    layout.nTableOffset = nInfoHeaderBytes + nMasks;
    const std::size_t nHeader = fields.nSize > nInfoHeaderBytes ? fields.nSize : nInfoHeaderBytes;
    layout.nBitsOffset = nHeader + nMasks + std::size_t{layout.nColors} * sizeof(RGBQUAD);
    return layout;
}

// Null when the data holds the colour table and every pixel byte that the header announces;
// otherwise the refusal's message.
LPCTSTR CheckPixelData(std::span<const BYTE> data, const InfoFields& fields, const Layout& layout)
{
    const std::size_t nTableEnd =
        layout.nTableOffset + std::size_t{layout.nColors} * sizeof(RGBQUAD);
    if (nTableEnd > data.size() || layout.nBitsOffset > data.size())
        return szTruncated;
    const std::span<const BYTE> bits = data.subspan(layout.nBitsOffset);
    const std::uint64_t nLines = Magnitude(fields.nHeight);

    if (IsRunLength(fields.nCompression) && Magnitude(fields.nWidth) * nLines > nMaxRunLengthPixels)
        return szRunLengthTooLarge;
    if (IsRunLength(fields.nCompression))
        return RunLengthEndsWithin(bits, fields.nCompression == BI_RLE4, nLines)
                   ? nullptr
                   : szUnendedRunLength;
    if (fields.nCompression != BI_RGB && fields.nCompression != BI_BITFIELDS)
        return fields.nSizeImage <= bits.size() ? nullptr : szTruncated;

    const std::uint64_t nStride = image::DibRowBytes(Magnitude(fields.nWidth), fields.nBitCount);
    if (nStride != 0 && nLines > bits.size() / nStride)
        return szTruncated;
    return nullptr;
}

CString DepthMessage()
{
    CString strMessage = szDepthParts[0];
    for (std::size_t i = 1; i < std::size(szDepthParts); ++i)
        strMessage += szDepthParts[i];
    return strMessage;
}

// A palette selected as the foreground palette of dc and realized for the scope; the one it
// replaced is selected back and realized at the end.
class PaletteSelection
{
public:
    PaletteSelection(CDC& dc, CPalette* pPalette) : m_dc(dc)
    {
        if (pPalette == nullptr)
            return;
        m_bSelected = true;
        m_pOldPalette = m_dc.SelectPalette(pPalette, FALSE);
        m_dc.RealizePalette();
    }
    ~PaletteSelection()
    {
        if (!m_bSelected)
            return;
        if (m_pOldPalette != nullptr)
            m_dc.SelectPalette(m_pOldPalette, FALSE);
        m_dc.RealizePalette();
    }
    PaletteSelection(const PaletteSelection&) = delete;
    PaletteSelection& operator=(const PaletteSelection&) = delete;

private:
    CDC& m_dc;
    CPalette* m_pOldPalette = nullptr;
    bool m_bSelected = false;
};

// The palette built from the file's own colours for the making of the bitmap, or null.
std::unique_ptr<CPalette> TemporaryPalette(const BITMAPINFO* pInfo, const RGBQUAD* pColors)
{
    std::unique_ptr<CPalette> pPalette(new (std::nothrow) CPalette);
    if (pPalette && !CreateBmpPalette(pInfo, pColors, pPalette.get()))
        pPalette.reset();
    return pPalette;
}

// Reads the file and makes its bitmap into hBitmap; every check that refuses the file returns
// its message, and so does a bitmap that cannot be made. Empty when hBitmap was made.
CString ReadBitmap(CDC& dc, CPalette* pPal, CFile* pFile, BITMAPINFO* pbmi, RGBQUAD* pColors,
                   BOOL bTempPalette, HBITMAP& hBitmap)
{
    BYTE fileHeader[nFileHeaderBytes] = {};
    if (pFile->Read(fileHeader, nFileHeaderBytes) < nFileHeaderBytes)
        return szNoFileHeader;
    if (bytes::ByteReader(fileHeader).U16() != nBmpSignature)
        return szInvalidHeader;

    const ULONGLONG nFileLength = pFile->GetLength();
    if (nFileLength > nMaxFileBytes)
        return szTooLarge;
    if (nFileLength < nFileHeaderBytes)
        return szNoInfoHeader;

    const image::GlobalBlock block = image::GlobalBlock::Allocate(static_cast<SIZE_T>(nFileLength));
    if (!block)
        return szNoMemory;
    const image::GlobalLockScope lock(block.Get());
    if (lock.Data() == nullptr)
        return szNoLock;

    // The block is as long as the file; the data after the file header fills all but its
    // last 14 bytes, which stay zero.
    const auto nDataBytes = static_cast<UINT>(nFileLength - nFileHeaderBytes);
    try
    {
        if (pFile->Read(lock.Data(), nDataBytes) != nDataBytes)
            return szReadError;
    }
    catch (CFileException* pException)
    {
        pException->Delete();
        return szReadError;
    }

    const std::span<const BYTE> data(lock.Data(), nDataBytes);
    if (data.size() < nInfoHeaderBytes)
        return szNoInfoHeader;
    const InfoFields fields = ReadInfoFields(data.first(nInfoHeaderBytes));

    if (FacesDepthTest(fields.nCompression))
    {
        const int nDisplayBits = dc.GetDeviceCaps(BITSPIXEL) * dc.GetDeviceCaps(PLANES);
        if (fields.nBitCount > QuantisedDepth(nDisplayBits))
            return DepthMessage();
    }

    BITMAPINFO header = {};
    std::memcpy(&header, lock.Data(), nHeaderCopyBytes);
    if (GetBmpColorCount(header) > nMaxColors)
        return szTooManyColors;
    const Layout layout = LayoutOf(header, fields);
    if (LPCTSTR pszRefusal = CheckPixelData(data, fields, layout))
        return pszRefusal;

    *pbmi = header;
    bytes::ByteReader table(data.subspan(layout.nTableOffset));
    for (DWORD i = 0; i < layout.nColors; ++i)
    {
        const auto entry = *table.Take(sizeof(RGBQUAD)); // inside the data: checked above
        pColors[i].rgbBlue = entry[0];
        pColors[i].rgbGreen = entry[1];
        pColors[i].rgbRed = entry[2];
    }

    if (fields.nSize != nInfoHeaderBytes)
        return szInvalidHeader;

    const auto* pInfo = reinterpret_cast<const BITMAPINFO*>(lock.Data());
    {
        const std::unique_ptr<CPalette> pTempPalette =
            bTempPalette ? TemporaryPalette(pInfo, pColors) : nullptr;
        const PaletteSelection selection(dc, bTempPalette ? pTempPalette.get() : pPal);
        // The colours applied are the file's own, in the block, not the caller's copy.
        hBitmap = ::CreateDIBitmap(dc.GetSafeHdc(), &pInfo->bmiHeader, CBM_INIT,
                                   data.subspan(layout.nBitsOffset).data(), pInfo, DIB_RGB_COLORS);
    }
    return hBitmap != nullptr ? CString() : CString(szNotCreated);
}

} // namespace

HBITMAP ReadBmpFile(CPalette* pPal, CFile* pFile, BITMAPINFO* pbmi, RGBQUAD* pColors,
                    CString* pstrMessage, BOOL bTempPalette)
{
    CClientDC dc(AfxGetMainWnd());
    HBITMAP hBitmap = nullptr;
    const CString strRefusal = ReadBitmap(dc, pPal, pFile, pbmi, pColors, bTempPalette, hBitmap);
    if (hBitmap == nullptr && pstrMessage != nullptr)
        *pstrMessage = strRefusal;
    return hBitmap;
}
