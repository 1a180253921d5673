// Small BMP files of every pixel format the reader takes, with their pixels as independent
// decoders read them; generated at build time by bmp_fixtures.py.
#pragma once

#include <cstddef>
#include <iterator>

namespace bmpfixtures
{

struct Fixture
{
    const char* name;
    const unsigned char* file;
    std::size_t fileSize;
    int width;
    int height;
    const unsigned int* pixels; // top row first, 0x00BBGGRR
};

extern const Fixture kFixtures[];
extern const std::size_t kFixtureCount;

} // namespace bmpfixtures
