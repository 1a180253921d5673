// The format of a DIB (header, masks, colour table), parsed and checked, and the size of its
// pixel data.
#pragma once

#include "windows.h"

#include "display/pixel_format.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace posix::gdi
{

struct DibInfo
{
    DWORD headerSize = 0;
    int width = 0;
    int height = 0; // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    DWORD compression = BI_RGB;
    DWORD sizeImage = 0;
    std::array<DWORD, 3> masks{}; // red, green, blue for 16 and 32 bpp
    std::vector<COLORREF> colors;
    size_t infoBytes = 0; // header, masks of a 40-byte header, colour table

    size_t Stride() const
    {
        return display::RowStride(static_cast<size_t>(width), static_cast<size_t>(bitCount));
    }
    bool RunLength() const { return compression == BI_RLE8 || compression == BI_RLE4; }
};

// Parses a BITMAPINFO at the start of bytes; false (error set) when malformed.
bool ParseDibInfo(std::span<const BYTE> bytes, DibInfo& info);

// The bytes of the BITMAPINFO at info as its header says (header, masks, colour table);
// empty when its header is not one we read.
std::span<const BYTE> InfoBytes(const BITMAPINFO* info);

// Bytes of pixel data that lines rows of this DIB take (the whole stream for run-length).
size_t BitsBytes(const DibInfo& info, int lines);

// Whether a DIB of this size may be decoded; false (error set) when it announces more pixels
// than any bitmap holds.
bool DecodableSize(const DibInfo& info);

} // namespace posix::gdi
