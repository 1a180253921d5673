// Lookup in the generated resource table; in a file of its own so that the table stays
// pure data.
#include "common/resources.h"

namespace posix::res
{

const Resource* Find(WORD type, WORD id)
{
    for (const Resource& resource : ModuleResources())
        if (resource.type == type && resource.id == id)
            return &resource;
    return nullptr;
}

} // namespace posix::res
