// Pictures for the image benchmarks, made in memory: BMP files at the depths the library reads,
// an 8-bit run-length file, and a 16-colour run-length file.
#pragma once

#include "windows.h"

#include <cstddef>
#include <vector>

namespace bench
{

using Bytes = std::vector<BYTE>;

// An uncompressed bottom-up BMP of 8 (with a 256-entry palette), 24 or 32 bits per pixel.
Bytes MakeBmp(int width, int height, int bitCount);

// An 8-bit BI_RLE8 BMP whose rows are runs of 4 to 35 pixels, with an absolute run of 8 pixels
// every 64, as a picture with flat areas and some detail encodes.
Bytes MakeRle8Bmp(int width, int height);

// A 16-colour run-length file of the same mixture of runs and literal values.
Bytes MakeRle16File(int width, int height);

// The bytes an uncompressed picture of this size and depth holds: the memcpy baseline.
std::size_t PixelBytes(int width, int height, int bitCount);

} // namespace bench
