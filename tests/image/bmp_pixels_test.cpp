// Decoded pixels: every fixture read with ReadBmpFile, its device bitmap read back at 32 bits
// per pixel and compared with what an independent decoder makes of the same file.
#include "bmp_files.h"
#include "bmp_fixture_data.h"

#include <sstream>

namespace
{

using namespace bmptest;

TEST(BmpPixels, EveryFormatAsAnIndependentDecoderReadsIt)
{
    ASSERT_GT(bmpfixtures::kFixtureCount, 0u);
    for (std::size_t i = 0; i < bmpfixtures::kFixtureCount; ++i)
    {
        const bmpfixtures::Fixture& fixture = bmpfixtures::kFixtures[i];
        SCOPED_TRACE(fixture.name);
        Reading reading;
        Read(Bytes(fixture.file, fixture.file + fixture.fileSize), reading);
        ASSERT_NE(reading.bitmap, nullptr) << Narrow(reading.message);
        const Pixels pixels = ReadBack(reading.bitmap);
        ASSERT_EQ(pixels.width, fixture.width);
        ASSERT_EQ(pixels.height, fixture.height);
        int wrong = 0;
        std::ostringstream first;
        for (int y = 0; y < fixture.height; ++y)
            for (int x = 0; x < fixture.width; ++x)
            {
                const COLORREF expected = fixture.pixels[y * fixture.width + x];
                if (pixels.At(x, y) != expected && wrong++ < 4)
                    first << " (" << x << ", " << y << "): " << std::hex << pixels.At(x, y)
                          << " not " << expected << std::dec << ";";
            }
        EXPECT_EQ(wrong, 0) << first.str();
    }
}

} // namespace
