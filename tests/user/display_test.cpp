// The headless display: choosing it, its palettes, screenshots.
#include "user_fixture.h"

#include "display/backends.h"
#include "display/display.h"
#include "display/system_palette.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>

using namespace usertest;

namespace
{

using posix::display::DisplayChoice;

// Checks how a display setting becomes a backend and a screen mode, and how the chosen backend
// then behaves as the current display. Some tests set environment variables, drop the current
// display with ForgetDisplay and let the next query choose again. Others install a headless screen
// directly, write its pixel bytes and look at what Present or a later reuse makes of them. The
// environment and the current display are shared by the whole process, so DisplayEnv clears its
// variables and puts a headless display back after each test. HasBackend lets the expectations
// follow whether the build has X11.
bool HasBackend(std::string_view name)
{
    const auto table = posix::display::Backends();
    return std::ranges::any_of(table, [&](const auto& entry) { return entry.name == name; });
}

// Tried in order, the first that starts wins: headless, which always starts, comes last, and
// each name is there once.
TEST(DisplayChoiceTest, TheTableEndsWithHeadlessAndNamesEachBackendOnce)
{
    const auto table = posix::display::Backends();
    // back() and front() are undefined on an empty table, so the test must stop here if there is
    // nothing in it.
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.back().name, "headless");
    // Compares each pair once: j starts past i, so an entry never meets itself.
    for (std::size_t i = 0; i < table.size(); ++i)
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_NE(table[i].name, table[j].name);
    if (HasBackend("x11"))
    {
        EXPECT_EQ(table.front().name, "x11");
    }
    else
    {
        // Without X11 the name is treated like an unknown one, and problem quotes the refused text
        // so that the user can see which setting was wrong.
        const DisplayChoice got = posix::display::ParseDisplayChoice("x11");
        EXPECT_EQ(got.backend, "headless");
        EXPECT_NE(got.problem.find("x11"), std::string::npos) << got.problem;
    }
}

TEST(DisplayChoiceTest, ParsesTheVariableAndFallsBackClearly)
{
    // The flag says only whether an explanation is expected, not its wording. An empty backend
    // means that nothing was asked for, which is a different outcome from falling back to
    // headless.
    struct Case
    {
        const char* value;
        const char* backend;
        int width, height, depth;
        bool problem;
    };
    // A bad mode is refused as a whole: headless:800x600x7 has a usable width and height, yet
    // 1024x768x32 is expected and not 800x600x32. A zero width, a missing depth and trailing text
    // are treated alike. Null and empty both mean no choice and report no problem.
    const Case cases[] = {
        {nullptr, "", 1024, 768, 32, false},
        {"", "", 1024, 768, 32, false},
        {"headless", "headless", 1024, 768, 32, false},
        {"headless:800x600x8", "headless", 800, 600, 8, false},
        {"headless:640x480x1", "headless", 640, 480, 1, false},
        {"x11", "x11", 1024, 768, 32, false},
        {"headless:800x600x7", "headless", 1024, 768, 32, true},
        {"headless:0x600x8", "headless", 1024, 768, 32, true},
        {"headless:800x600", "headless", 1024, 768, 32, true},
        {"headless:800x600x8x", "headless", 1024, 768, 32, true},
        {"wayland", "headless", 1024, 768, 32, true},
    };
    for (const Case& c : cases)
    {
        if (std::string_view(c.backend) == "x11" && !HasBackend("x11"))
            continue; // a build without X11 refuses the name as any unknown one
        DisplayChoice got = posix::display::ParseDisplayChoice(c.value);
        // A null char pointer must not be streamed, so the unset case gets a printable label for
        // failure messages.
        const char* name = c.value != nullptr ? c.value : "(unset)";
        EXPECT_EQ(got.backend, c.backend) << name;
        EXPECT_EQ(got.mode.width, c.width) << name;
        EXPECT_EQ(got.mode.height, c.height) << name;
        EXPECT_EQ(got.mode.bitsPerPixel, c.depth) << name;
        EXPECT_EQ(!got.problem.empty(), c.problem) << name;
    }
}

class DisplayEnv : public UserTest
{
protected:
    void TearDown() override
    {
        // The variables go first, so that a display opened from here on cannot pick up the test's
        // values. The headless display is installed last, after the base fixture's teardown has
        // run against the display the test left.
        unsetenv("SPLASHWND_DISPLAY");
        unsetenv("SPLASHWND_SCREENSHOT");
        UserTest::TearDown();
        posixtest::UseHeadlessDisplay();
    }
};

TEST_F(DisplayEnv, TheVariableChoosesTheScreenAndWithoutADisplayHeadlessRuns)
{
    setenv("SPLASHWND_DISPLAY", "headless:640x480x16", 1);
    posixtest::ForgetDisplay();
    EXPECT_STREQ(posixtest::DisplayName(), "headless");
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 640);
    EXPECT_EQ(work.bottom, 480);
    EXPECT_EQ(posixtest::GetScreenBitsPerPixel(), 16);

    setenv("SPLASHWND_DISPLAY", "headless:1x1x3", 1);
    posixtest::ForgetDisplay();
    // Capturing starts after ForgetDisplay but before the query, because the display is chosen,
    // and the complaint printed, inside the SystemParametersInfoW call.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    // The refused setting brings the default width back, not the 1 it asked for.
    EXPECT_EQ(work.right, 1024);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("headless:1x1x3"), std::string::npos);

    // Unset, with no display to open: headless, and a word when DISPLAY named one.
    unsetenv("SPLASHWND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    // Copied now, because the string getenv returned may not survive the setenv and unsetenv calls
    // below. The pointer itself is later only compared with null.
    const std::string saved = display != nullptr ? display : "";
    setenv("DISPLAY", "/nonexistent/socket:0", 1);
    posixtest::ForgetDisplay();
    testing::internal::CaptureStderr();
    EXPECT_STREQ(posixtest::DisplayName(), "headless");
    said = testing::internal::GetCapturedStderr();
    if (HasBackend("x11"))
    {
        EXPECT_NE(said.find("cannot open the X display"), std::string::npos) << said;
    }
    // With no X display named at all, running headless is the ordinary case and prints nothing,
    // unlike the unreachable display above.
    unsetenv("DISPLAY");
    posixtest::ForgetDisplay();
    testing::internal::CaptureStderr();
    EXPECT_STREQ(posixtest::DisplayName(), "headless");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (display != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(DisplayEnv, X11AskedForWithoutADisplayEndsTheProgram)
{
    if (!HasBackend("x11"))
        GTEST_SKIP() << "built without the X11 backend";
    // The threadsafe style runs the test binary afresh for the child, instead of continuing in a
    // fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Naming x11 is a demand, not a preference: without a display the process exits with status 1
    // and does not fall back to headless. The statement runs in the child, so its changes to the
    // environment do not reach this process.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            setenv("SPLASHWND_DISPLAY", "x11", 1);
            posixtest::ForgetDisplay();
            posixtest::DisplayName();
        },
        testing::ExitedWithCode(1), "SPLASHWND_DISPLAY=x11, but no X display can be opened");
}

// A palette has two to the power of the depth entries: 2, 16 and 256 for 1, 4 and 8 bits. At 32
// bits pixels hold their colour directly, so the palette is empty. Indexes do not carry over
// between depths: the grey C0C0C0 is entry 7 of 256 but entry 8 of 16.
TEST(SystemPalette, DefaultColoursOfPaletteDevices)
{
    auto p8 = posix::display::DefaultSystemPalette(8);
    ASSERT_EQ(p8.size(), 256u);
    EXPECT_EQ(p8[7], RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(p8[9], RGB(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(p8[73], RGB(0x20, 0x20, 0x40));
    EXPECT_EQ(p8[246], RGB(0xFF, 0xFB, 0xF0));
    EXPECT_EQ(p8[255], RGB(0xFF, 0xFF, 0xFF));
    auto p4 = posix::display::DefaultSystemPalette(4);
    ASSERT_EQ(p4.size(), 16u);
    EXPECT_EQ(p4[7], RGB(0x80, 0x80, 0x80));
    EXPECT_EQ(p4[8], RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(posix::display::DefaultSystemPalette(1).size(), 2u);
    EXPECT_TRUE(posix::display::DefaultSystemPalette(32).empty());
}

// Binary mode keeps each byte as it is on disk. A file that cannot be opened gives an empty
// vector, which the caller's size check then reports.
std::vector<unsigned char> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts the lowest byte first whatever the host's byte order, so 03 00 00 00 gives 3. The top byte
// is widened to unsigned before its shift, since as an int a value of 0x80 or more would land in
// the sign bit. The caller must make sure that at + 3 is inside d, because operator[] does not
// check.
unsigned Le32(const std::vector<unsigned char>& d, std::size_t at)
{
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<unsigned>(d[at + 3]) << 24);
}

// Kept screens come back as they were left, one per size and depth, and a screen made
// otherwise is not taken for a kept one.
TEST_F(DisplayEnv, KeptScreensComeBackAsTheyWereLeft)
{
    // Asks for the current display on each call, so it reads the screen in use at that moment and
    // not the one in use when the lambda was made.
    const auto topLeft = [] { return posix::display::Current().Screen().bits.Writable()[0]; };
    posixtest::UseKeptHeadlessDisplay(2, 2, 8);
    // The address is kept as the screen's identity: a later match proves that the same object came
    // back, not a new one with equal pixels.
    const posix::display::Backend* const eightBits = &posix::display::Current();
    posix::display::Current().Screen().bits.Writable()[0] = 249;
    posixtest::UseKeptHeadlessDisplay(2, 2, 32);
    EXPECT_EQ(posixtest::GetScreenBitsPerPixel(), 32);
    // The size is the same 2 x 2, but the 32-bit screen has pixels of its own, so the 249 written
    // at 8 bits does not show.
    EXPECT_EQ(topLeft(), 0);
    posixtest::UseKeptHeadlessDisplay(2, 2, 8);
    EXPECT_EQ(&posix::display::Current(), eightBits);
    EXPECT_EQ(posixtest::GetScreenBitsPerPixel(), 8);
    EXPECT_EQ(topLeft(), 249);
    // Asking for the kept screen that is already in use must leave it in place.
    posixtest::UseKeptHeadlessDisplay(2, 2, 8);
    EXPECT_EQ(&posix::display::Current(), eightBits);

    // The kept 8-bit screen in use is replaced and goes; the kept 32-bit one stays.
    posixtest::UseHeadlessDisplay(2, 2, 8);
    posixtest::UseKeptHeadlessDisplay(2, 2, 8);
    EXPECT_EQ(topLeft(), 0);
    // A size not asked for before gets its own screen rather than the 2 x 2 one of the same depth.
    posixtest::UseKeptHeadlessDisplay(3, 3, 8);
    EXPECT_EQ(posix::display::Current().Screen().width, 3);
    posixtest::ForgetDisplay();
    posixtest::UseKeptHeadlessDisplay(2, 2, 32);
    EXPECT_EQ(posixtest::GetScreenBitsPerPixel(), 32);
}

TEST_F(DisplayEnv, PresentWritesTheScreenAsABottomUpBmp)
{
    // The process id keeps test runs going on at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("user-shot-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "screen.bmp";
    setenv("SPLASHWND_SCREENSHOT", file.c_str(), 1);

    for (int depth : {8, 32})
    {
        posixtest::UseHeadlessDisplay(3, 2, depth);
        auto& screen = posix::display::Current().Screen();
        const std::span<std::uint8_t> bits = screen.bits.Writable();
        // Top-left pixel red, bottom-right white (index 249 and 255 at 8 bits per pixel).
        if (depth == 8)
        {
            bits[0] = 249;
            // Row 1 begins stride bytes in, and column 2 is two bytes further at one byte per
            // pixel. The stride is used and not the width, because rows can be padded.
            bits[static_cast<std::size_t>(screen.stride) + 2] = 255;
        }
        else
        {
            // A pixel is four bytes with blue first, so byte 2 is the red of the first pixel. The
            // white pixel starts 2 * 4 = 8 bytes into row 1, and three bytes fill its blue, green
            // and red.
            bits[2] = 0xFF;
            std::fill_n(bits.begin() + screen.stride + 8, 3, 0xFF);
        }
        posix::display::Current().Present(RECT{0, 0, 3, 2});
        auto d = ReadFile(file);
        // Both depths give the same 24-bit file: 54 header bytes, then two rows of 3 * 3 = 9 bytes
        // padded to 12, so 78 in all. The test stops on another size, because fixed offsets are
        // read below.
        ASSERT_EQ(d.size(), 54u + 2 * 12) << depth;
        EXPECT_EQ(d[0], 'B');
        EXPECT_EQ(d[1], 'M');
        EXPECT_EQ(Le32(d, 2), d.size());
        EXPECT_EQ(Le32(d, 10), 54u);
        EXPECT_EQ(Le32(d, 18), 3u);
        EXPECT_EQ(Le32(d, 22), 2u); // positive height: bottom-up
        EXPECT_EQ(d[28], 24);
        // Row 0 of the file is the bottom row: black, black, white.
        const std::vector<unsigned char> bottom = {0, 0, 0, 0, 0, 0, 255, 255, 255};
        // Bytes 63 to 65 are the padding of this row, so the next one starts at 54 + 12 = 66.
        EXPECT_EQ(std::vector<unsigned char>(d.begin() + 54, d.begin() + 63), bottom) << depth;
        // Row 1 is the top row: red (B, G, R), black, black.
        EXPECT_EQ(d[66], 0);
        EXPECT_EQ(d[67], 0);
        EXPECT_EQ(d[68], 255) << depth;
    }
    // Present has run twice by now, so a single entry also shows that the second picture took the
    // place of the first.
    std::size_t entries = std::distance(std::filesystem::directory_iterator(dir),
                                        std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1u); // no temporary file left behind
    std::filesystem::remove_all(dir);
}

} // namespace
