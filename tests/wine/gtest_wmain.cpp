// Entry point of the Windows test executables: they link with -municode, so the C runtime
// starts them through wmain.
#include <gtest/gtest.h>

int wmain(int argc, wchar_t** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
