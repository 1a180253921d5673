// Hands user the reach of other processes' windows before main runs. The layer's link names
// the anchor below (platform/posix/CMakeLists.txt), so every program that links the layer
// carries this file, and user never has to know the endpoint.
#include "host/host.h"

#include "user/remote_windows.h"

namespace
{

constexpr posix::user::RemoteWindows kRemoteWindows{
    posix::host::SendRemote,
    posix::host::PostRemote,
    posix::host::FindRemote,
    posix::host::IsRemoteWindow,
    [] { posix::host::EnsureListening(); },
};

} // namespace

extern "C" const bool win32posix_host_registered =
    (posix::user::SetRemoteWindows(&kRemoteWindows), true);
