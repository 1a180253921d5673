// Placeholder until the host endpoint lands: no other process is reachable.
#include "host.h"

namespace posix::host
{

bool EnsureListening() { return true; }
std::string EndpointDirectory() { return {}; }
std::optional<LRESULT> SendRemote(HWND, UINT, WPARAM, LPARAM, int) { return std::nullopt; }
bool PostRemote(HWND, UINT, WPARAM, LPARAM) { return false; }
HWND FindRemote(LPCWSTR, LPCWSTR) { return nullptr; }
bool IsRemoteWindow(HWND) { return false; }

} // namespace posix::host
