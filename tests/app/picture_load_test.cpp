// Start-up's loading of the picture named by "SplashWnd": each row of what a failure or a
// success leaves in the loaded splash image, the file exception caught, and the splash window
// taking the file picture's size.
#include "SplashApp.h"
#include "SplashWnd.h"

#include "test_display.h"
#include "test_gdi.h"
#include "test_kernel.h"

#include "bmp_files.h"
#include "program_fixture.h"
#include "failure_sweep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using bmptest::Bmp;
using bmptest::Bytes;

// Apart from the last test, which starts the whole program, the tests call the loader directly and
// look at what it leaves in the application object, so no window is needed.
class PictureLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        posixtest::UseHeadlessDisplay();
        m_dir = fs::temp_directory_path() / ("splashwnd-picture-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        posixtest::SetModuleFileName((m_dir / "splashwnd").u16string());
    }

    void TearDown() override
    {
        ForgetPicture();
        fs::remove_all(m_dir);
    }

    // Leaves the application's loaded image empty again.
    static void ForgetPicture()
    {
        // The bitmap is a bare GDI handle and needs DeleteObject, while the palette is a heap
        // object that is deleted. Both go before the pointers are cleared, or they would leak.
        if (theApp.m_hSplashBitmap != nullptr)
            ::DeleteObject(theApp.m_hSplashBitmap);
        delete theApp.m_pPalette;
        theApp.m_hSplashBitmap = nullptr;
        theApp.m_pPalette = nullptr;
        // The header must be zero again as well: later tests read a zero header as proof that
        // nothing was loaded.
        theApp.m_bmi = {};
        std::memset(theApp.m_colorTable, 0, sizeof(theApp.m_colorTable));
    }

    void Configure(const std::string& value) { splashtest::WriteProgramSettings(m_dir, value); }

    void WriteFile(const fs::path& relative, const Bytes& content)
    {
        // The relative name may contain folders, as in the test of the long value, so they are
        // made first.
        fs::create_directories((m_dir / relative).parent_path());
        std::ofstream(m_dir / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
    }

    void Load()
    {
        theApp.LoadSplashPicture(CString((m_dir / "Program Settings.ini").u16string().c_str()));
    }

    static int PaletteEntries()
    {
        // Zero can mean no palette or an empty one, so a test that must tell them apart also
        // checks the pointer.
        return theApp.m_pPalette != nullptr ? theApp.m_pPalette->GetEntryCount() : 0;
    }

    fs::path m_dir;
};

Bmp TrueColour()
{
    Bmp bmp;
    bmp.bitCount = 24;
    bmp.width = 2;
    bmp.height = 3;
    // A row is 2 * 3 = 6 bytes, padded to a multiple of four, so 8 bytes for each of the 3 rows.
    bmp.bits.assign(8 * 3, 0x5A);
    return bmp;
}

TEST_F(PictureLoadTest, FailureAndSuccessRows)
{
    const Bytes whole = bmptest::EightBit(3, 2).File();
    Bmp longHeader = bmptest::EightBit(3, 2, 16);
    longHeader.infoSize = 108;
    struct Case
    {
        const char* name;
        const char* setting; // null: no "SplashWnd" key at all
        Bytes file;          // written as "pic.bmp"
        bool bitmap;
        int paletteEntries;
    };
    // Bitmap and palette are checked separately because they can come apart: the 108-byte header
    // yields 16 palette entries but no bitmap, the 24-bit file a bitmap but no palette. The cut at
    // 30 bytes falls inside the 40-byte info header, which follows the 14-byte file header and
    // ends at byte 54.
    const Case cases[] = {
        {"no key", nullptr, bmptest::EightBit(3, 2).File(), false, 0},
        {"empty value", "", bmptest::EightBit(3, 2).File(), false, 0},
        {"missing file", "other.bmp", bmptest::EightBit(3, 2).File(), false, 0},
        {"not a BMP", "pic.bmp", Bytes(200, 'x'), false, 0},
        {"cut short", "pic.bmp", Bytes(whole.begin(), whole.begin() + 30), false, 0},
        {"108-byte header", "pic.bmp", longHeader.File(), false, 16},
        {"8-bit", "pic.bmp", bmptest::EightBit(3, 2, 16).File(), true, 16},
        {"24-bit", "pic.bmp", TrueColour().File(), true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile("pic.bmp", c.file);
        // Both branches replace the previous row's settings file. An absent key and an empty value
        // are separate rows, and both must leave nothing loaded.
        if (c.setting != nullptr)
            Configure(c.setting);
        else
            std::ofstream(m_dir / "Program Settings.ini") << "[OEM]\r\n";
        Load();
        EXPECT_EQ(theApp.m_hSplashBitmap != nullptr, c.bitmap);
        EXPECT_EQ(PaletteEntries(), c.paletteEntries);
        EXPECT_EQ(theApp.m_pPalette != nullptr, c.paletteEntries != 0);
        // Without this the 16 entries of the 8-bit row would still be there when the 24-bit row
        // expects none.
        ForgetPicture();
    }
}

TEST_F(PictureLoadTest, EightBitFileFillsTheLoadedImage)
{
    const Bmp bmp = bmptest::EightBit(5, 3, 16);
    WriteFile("pic.bmp", bmp.File());
    Configure("pic.bmp");
    Load();
    ASSERT_NE(theApp.m_hSplashBitmap, nullptr);
    EXPECT_EQ(theApp.m_bmi.bmiHeader.biWidth, 5);
    EXPECT_EQ(theApp.m_bmi.bmiHeader.biHeight, 3);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(theApp.m_colorTable[i].rgbRed, bmp.colors[i].rgbRed) << i;
        EXPECT_EQ(theApp.m_colorTable[i].rgbGreen, bmp.colors[i].rgbGreen) << i;
        EXPECT_EQ(theApp.m_colorTable[i].rgbBlue, bmp.colors[i].rgbBlue) << i;
        EXPECT_EQ(theApp.m_colorTable[i].rgbReserved, 0) << i; // the reader keeps it
    }
    ASSERT_EQ(PaletteEntries(), 16);
    // The entry is read back from the GDI palette and not from the colour table. A PALETTEENTRY
    // starts with red and an RGBQUAD with blue, so this also catches swapped channels.
    PALETTEENTRY entry{};
    ::GetPaletteEntries(*theApp.m_pPalette, 7, 1, &entry);
    EXPECT_EQ(RGB(entry.peRed, entry.peGreen, entry.peBlue), bmptest::IndexColor(7));
}

TEST_F(PictureLoadTest, AFileExceptionIsCaughtAndTheFileClosed)
{
    WriteFile("pic.bmp", bmptest::EightBit(3, 2, 16).File());
    Configure("pic.bmp");
    // The unary plus turns each lambda into a plain function pointer. Both then have one type,
    // which the braced list needs.
    for (auto inject : {+[] { posixtest::FailNextReadFile(1, ERROR_READ_FAULT); },
                        +[] { posixtest::FailNextGetFileSize(1, ERROR_ACCESS_DENIED); }})
    {
        const std::size_t handles = posixtest::OpenKernelHandles();
        inject();
        Load();
        // Both failures are switched off, whichever was set, so one that was not used up cannot
        // reach the next round.
        posixtest::FailNextReadFile(0, ERROR_SUCCESS);
        posixtest::FailNextGetFileSize(0, ERROR_SUCCESS);
        EXPECT_EQ(theApp.m_hSplashBitmap, nullptr);
        EXPECT_EQ(theApp.m_pPalette, nullptr); // the header is still zero
        EXPECT_EQ(posixtest::OpenKernelHandles(), handles);
    }
}

TEST_F(PictureLoadTest, EveryFailingOperationFallsBackAndLeavesNothing)
{
    WriteFile("pic.bmp", bmptest::EightBit(3, 2, 16).File());
    Configure("pic.bmp");
    // The routine reports whether the load came out whole, with the bitmap and all 16 palette
    // entries.
    const sweeptest::Routine run = [this]
    {
        // Every sweep step resets the kernel's overrides, the module's path among them.
        posixtest::SetModuleFileName((m_dir / "splashwnd").u16string());
        Load();
        const bool loaded = theApp.m_hSplashBitmap != nullptr && PaletteEntries() == 16;
        if (!loaded)
        {
            // This also rejects a bitmap that comes with a palette of the wrong size: both
            // pointers would be set although the load does not count as whole.
            EXPECT_TRUE(theApp.m_hSplashBitmap == nullptr || theApp.m_pPalette == nullptr)
                << "a failure leaves the built-in picture, or the file's without its palette";
        }
        ForgetPicture();
        return loaded;
    };
    sweeptest::SweepMemoryAndGdi(run);
    sweeptest::Sweep(sweeptest::kFileRead, run);
}

TEST_F(PictureLoadTest, AFifoInThePicturesPlaceIsPassedOverAtOnce)
{
    const fs::path fifo = m_dir / "pipe.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Configure("pipe.bmp");
    // Opening a FIFO for reading normally blocks until a writer appears, so the load runs on its
    // own thread, where the test can put a time limit on it.
    auto load = std::async(std::launch::async, [this] { Load(); });
    if (load.wait_for(std::chrono::seconds(5)) == std::future_status::timeout)
    {
        // A writer that comes and goes lets the stuck open return, so the test can end.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // The load must finish before FAIL returns from the test, because the future's destructor
        // would otherwise wait for the stuck thread.
        load.wait();
        ::close(writer);
        FAIL() << "start-up waited for a writer of the FIFO";
    }
    // Rethrows anything the load threw, and makes sure its thread is done before the application
    // object is read.
    load.get();
    EXPECT_EQ(theApp.m_hSplashBitmap, nullptr);
    EXPECT_EQ(theApp.m_pPalette, nullptr);
    EXPECT_EQ(theApp.m_bmi.bmiHeader.biSize, 0u) << "nothing was read";
}

TEST_F(PictureLoadTest, AnAbsolutePathIsStillJoinedToTheFolder)
{
    // The picture exists and is valid, so the load would succeed if the absolute path were used as
    // it stands. Joined to the folder it names a file that is not there.
    WriteFile("pic.bmp", bmptest::EightBit(3, 2).File());
    Configure((m_dir / "pic.bmp").string());
    Load();
    EXPECT_EQ(theApp.m_hSplashBitmap, nullptr);
    EXPECT_EQ(theApp.m_pPalette, nullptr);
}

TEST_F(PictureLoadTest, ALongValueIsCutTo259Characters)
{
    // Folders of 10 characters and a file name that make up 259 characters.
    std::string name;
    // The loop stops at 25 folders, 250 characters. The file name adds 5 letters and ".bmp", which
    // makes 259. Folders are needed because a single name of that length would exceed the usual
    // limit of 255 bytes.
    while (name.size() + 10 < 259 - 8)
        name += "folder678/";
    name += std::string(259 - 4 - name.size(), 'p') + ".bmp";
    ASSERT_EQ(name.size(), 259u);
    WriteFile(name, bmptest::EightBit(3, 2).File());
    // The value is now 263 characters long, and it names the existing file only if exactly the
    // last four are dropped.
    Configure(name + "tail");
    Load();
    EXPECT_NE(theApp.m_hSplashBitmap, nullptr);
}

// One program per test executable: the bottom-up size is checked by the process tests.
TEST_F(PictureLoadTest, TheSplashTakesATopDownPicturesRealSize)
{
    Bmp bmp = bmptest::EightBit(17, 3, 16);
    // A negative height marks the rows as stored from the top down; the picture still has three of
    // them.
    bmp.height = -3;
    WriteFile("pic.bmp", bmp.File());
    Configure("pic.bmp");
    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_NE(CSplashWnd::s_pSplashWnd, nullptr);
    RECT rc{};
    ::GetWindowRect(CSplashWnd::s_pSplashWnd->GetSafeHwnd(), &rc);
    // The window takes the height without its sign, 3, while the header goes on holding -3.
    EXPECT_EQ(rc.right - rc.left, 17);
    EXPECT_EQ(rc.bottom - rc.top, 3);
    EXPECT_EQ(theApp.m_bmi.bmiHeader.biHeight, -3); // kept as stored
}

} // namespace
