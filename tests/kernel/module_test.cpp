/*
 * Checks how the running program is found as a module and how its path is reported, with the real
 * executable path or one set by the test. The path goes into a caller's buffer whose size decides
 * between a full and a cut result.
 */
#include <windows.h>

#include "kernel/utf.h"
#include "test_kernel.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace
{

class ModuleTest : public ::testing::Test
{
protected:
    // Tests here replace the module's file name, so the state is reset before the next one runs.
    void TearDown() override { posixtest::ResetKernel(); }
};

TEST_F(ModuleTest, InstanceHandleIsFixedAndOtherModulesAreUnknown)
{
    const HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandleW(nullptr), self);
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(u"user32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    WCHAR buffer[8];
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleTest, TheExecutableNameNamesTheModule)
{
    posixtest::SetModuleFileName(u"/opt/app/SplashWnd");
    // The lookup takes the last part of the path and ignores case; a full path is not matched.
    EXPECT_EQ(GetModuleHandleW(u"splashwnd"), GetModuleHandleW(nullptr));
    EXPECT_EQ(GetModuleHandleW(u"/opt/app/SplashWnd"), nullptr);
}

TEST_F(ModuleTest, ReportsTheExecutablePath)
{
    char real[4096];
    const ssize_t n = readlink("/proc/self/exe", real, sizeof real);
    ASSERT_GT(n, 0);
    // readlink adds no terminator, so the string is built from the returned length.
    const std::u16string expected = posix::FromUtf8(std::string(real, static_cast<size_t>(n)));
    // One unit more than the path, for the terminator; without it the result would be cut.
    std::vector<WCHAR> buffer(expected.size() + 1);
    for (const HMODULE module : {HMODULE{}, GetModuleHandleW(nullptr)})
    {
        EXPECT_EQ(GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size())),
                  expected.size());
        EXPECT_EQ(std::u16string(buffer.data()), expected);
    }
}

TEST_F(ModuleTest, TruncatesToTheBufferIncludingTheTerminator)
{
    posixtest::SetModuleFileName(u"/opt/app/splash");
    struct Case
    {
        DWORD size;
        DWORD result;
        const char16_t* text;
        DWORD error;
    };
    // The path has 15 characters. Size 16 holds it with its terminator and returns 15, leaving the
    // last error alone. Size 15 returns 15 too but stores 14 characters, so only the last error
    // tells the two apart.
    const Case cases[] = {
        {16, 15, u"/opt/app/splash", 0xdeadbeef},
        {15, 15, u"/opt/app/splas", ERROR_INSUFFICIENT_BUFFER},
        {5, 5, u"/opt", ERROR_INSUFFICIENT_BUFFER},
        {1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases)
    {
        WCHAR buffer[20];
        // The buffer is longer than the largest size passed, so the unit just past that size can
        // be checked for its filler.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        SetLastError(0xdeadbeef);
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, c.size), c.result) << c.size;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.size;
        EXPECT_EQ(buffer[c.size], u'#') << "wrote past the buffer, size " << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
    }
}

} // namespace
