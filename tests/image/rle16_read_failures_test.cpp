// What only the POSIX layer shows of ReadRle16File: every block it cannot have and a bitmap
// the platform refuses give null with nothing left, and it realizes only with a palette.
#include "dibapi.h"
#include "memory_file.h"
#include "test_gdi.h"
#include "test_kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>

namespace
{

using namespace imagetest;

// Width 3, height 2: a run of colour 12, then a literal of 1 and 2.
const std::vector<BYTE> kFile = {3, 0, 0, 0,    2,    0, 0, 0, 0, 0, 0, 0, 3,
                                 0, 0, 0, 0x83, 0x0C, 0, 3, 0, 0, 0, 2, 1, 2};

struct Live
{
    size_t blocks = posixtest::LiveGlobalBlocks();
    int bitmaps = posixtest::LiveGdiObjects(posixtest::GdiKind::Bitmap);
    int dcs = posixtest::LiveGdiObjects(posixtest::GdiKind::WindowDc);
    bool operator==(const Live&) const = default;
};

class ReadRle16FileOnPosix : public ::testing::Test
{
protected:
    void TearDown() override
    {
        posixtest::ResetKernel();
        posixtest::FailNextGdiCreations(0);
    }
};

TEST_F(ReadRle16FileOnPosix, APictureAboveTheLargestIsRefusedBeforeAnyBlockIsTaken)
{
    // Headers alone (no rows): the largest size asks for its first block; one pixel more
    // asks for none.
    for (const auto& [width, height, taken] : {std::tuple{4096, 4096, true},
                                               {4097, 4096, false},
                                               {1 << 24, 1, true},
                                               {(1 << 24) + 1, 1, false}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::vector<BYTE> bytes(12, 0);
        std::memcpy(bytes.data(), &width, 4);
        std::memcpy(bytes.data() + 4, &height, 4);
        CMemoryFile file(bytes);
        BITMAPINFOHEADER header{};
        RGBQUAD colors[16]{};
        const Live before;
        posixtest::FailNextGlobalAllocs(1); // met by the first block the reader asks for
        EXPECT_EQ(ReadRle16File(nullptr, &file, &header, colors), nullptr);
        EXPECT_EQ(posixtest::PendingGlobalAllocFailures() == 0, taken);
        posixtest::ResetKernel();
        EXPECT_EQ(Live{}, before);
    }
}

TEST_F(ReadRle16FileOnPosix, ARecordLongerThanTheRestOfTheFileTakesNoRoom)
{
    // 1 x 1: a record announcing more bytes than follow it is refused before its block is
    // asked for; one that the file holds is asked for.
    for (const auto& [length, follows, asked] :
         {std::tuple{0x3FFFFFF0, 6, false}, {7, 6, false}, {6, 6, true}})
    {
        SCOPED_TRACE(length);
        std::vector<BYTE> bytes = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>(length >> (8 * i)));
        bytes.insert(bytes.end(), {0x81, 0x0C});
        bytes.resize(bytes.size() + follows - 2, 0);
        CMemoryFile file(bytes);
        BITMAPINFOHEADER header{};
        RGBQUAD colors[16]{};
        const Live before;
        posixtest::FailGlobalAllocsAfter(2, 1); // pixel area and row buffer, then the record
        const HBITMAP hBitmap = ReadRle16File(nullptr, &file, &header, colors);
        EXPECT_EQ(posixtest::PendingGlobalAllocFailures(), asked ? 0 : 1);
        EXPECT_EQ(hBitmap, nullptr); // a record asked for is refused its block
        posixtest::ResetKernel();
        EXPECT_EQ(Live{}, before);
    }
}

TEST_F(ReadRle16FileOnPosix, FailuresLeaveNothing)
{
    struct Row
    {
        const char* name;
        std::function<void()> inject;
        bool outputsWritten;
    };
    // Blocks in the order taken: pixel area, row buffer, the record block (taken for the first
    // record, grown for longer ones), info block.
    const Row rows[] = {
        {"pixel area", [] { posixtest::FailNextGlobalAllocs(1); }, false},
        {"row buffer", [] { posixtest::FailGlobalAllocsAfter(1, 1); }, false},
        {"record block", [] { posixtest::FailGlobalAllocsAfter(2, 1); }, false},
        {"info block", [] { posixtest::FailGlobalAllocsAfter(3, 1); }, false},
        {"a lock", [] { posixtest::FailNextGlobalLocks(1); }, false},
        // The client DC comes first, then the bitmap.
        {"the bitmap", [] { posixtest::FailGdiCreationsAfter(1, 1); }, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Live before;
        CMemoryFile file(kFile);
        BITMAPINFOHEADER header;
        std::memset(&header, 0xAB, sizeof header);
        RGBQUAD colors[16];
        std::memset(colors, 0xAB, sizeof colors);
        row.inject();
        EXPECT_EQ(ReadRle16File(nullptr, &file, &header, colors), nullptr);
        EXPECT_EQ(header.biSize == 40, row.outputsWritten);
        EXPECT_EQ(Live{}, before);
        posixtest::ResetKernel();
        posixtest::FailNextGdiCreations(0);
    }
}

TEST_F(ReadRle16FileOnPosix, AFileExceptionLeavesNothing)
{
    const Live before;
    CMemoryFile file(kFile);
    file.FailCall(3, CMemoryFile::Failure::FileException);
    BITMAPINFOHEADER header{};
    RGBQUAD colors[16]{};
    bool thrown = false;
    try
    {
        ReadRle16File(nullptr, &file, &header, colors);
    }
    catch (CFileException* e)
    {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(Live{}, before);
}

TEST_F(ReadRle16FileOnPosix, RealizesOnlyWithAPalette)
{
    CPalette palette;
    LOGPALETTE log{0x300, 1, {{1, 2, 3, 0}}};
    palette.CreatePalette(&log);
    for (CPalette* pPalette : {&palette, static_cast<CPalette*>(nullptr)})
    {
        CMemoryFile file(kFile);
        BITMAPINFOHEADER header{};
        RGBQUAD colors[16]{};
        const int before = posixtest::PaletteRealizations();
        const HBITMAP hBitmap = ReadRle16File(pPalette, &file, &header, colors);
        ASSERT_NE(hBitmap, nullptr);
        EXPECT_EQ(posixtest::PaletteRealizations() - before, pPalette ? 2 : 0);
        ::DeleteObject(hBitmap);
    }
}

} // namespace
