// Loses a few blocks on purpose. The sanitizer build's test suite runs it to show that
// LeakSanitizer is on, so a leak in any whole run of a program fails that run.
#include <cstdlib>

namespace
{

void* (*volatile s_pfnAllocate)(std::size_t) = std::malloc;

[[gnu::noinline]] void LoseBlocks()
{
    for (int i = 0; i < 8; ++i)
        s_pfnAllocate(64);
}

} // namespace

int main()
{
    LoseBlocks();
    return 0;
}
