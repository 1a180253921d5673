// Per-file resets behind posixtest::ResetKernel.
#pragma once

namespace posix::kernel
{

void ResetGlobalMemoryForTests();
void ResetFilesForTests();

} // namespace posix::kernel
