// Copies of movable global memory blocks.
#include "dibapi.h"
#include "global_block.h"

#include <cstring>

HGLOBAL DuplicateGlobalBlock(HGLOBAL hSource)
{
    if (hSource == nullptr)
        return nullptr;
    // The whole block as the system sizes it, which may be more than was asked for.
    const SIZE_T nBytes = ::GlobalSize(hSource);
    image::GlobalBlock copy = image::GlobalBlock::Allocate(nBytes);
    if (!copy)
        return nullptr;
    {
        const image::GlobalLockScope target(copy.Get());
        if (target.Data() == nullptr)
            return nullptr;
        const image::GlobalLockScope source(hSource);
        if (source.Data() == nullptr)
            return nullptr;
        std::memcpy(target.Data(), source.Data(), nBytes);
    }
    return copy.Release();
}
