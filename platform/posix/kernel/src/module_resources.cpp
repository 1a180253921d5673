// The executable's resource table and the lookup in it.
#include "kernel/resources.h"

namespace posix::res
{

namespace
{

// Constant-initialised, so that a table handed over during static initialisation is kept
// whatever the order of the executable's initialisers.
constinit std::span<const Resource> s_resources;

} // namespace

std::span<const Resource> ModuleResources()
{
    return s_resources;
}

void UseModuleResources(std::span<const Resource> table)
{
    s_resources = table;
}

const Resource* Find(WORD type, WORD id)
{
    for (const Resource& resource : s_resources)
    {
        if (resource.type == type && resource.id == id)
            return &resource;
    }
    return nullptr;
}

} // namespace posix::res
