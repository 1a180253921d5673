#include "reset.h"
#include "test_kernel.h"

namespace posixtest
{

void ResetKernel()
{
    posix::kernel::ResetFilesForTests();
    posix::kernel::ResetGlobalMemoryForTests();
    SetModuleFileName({});
}

} // namespace posixtest
