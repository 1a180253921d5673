// The host endpoint's test interface (testing/test_host.h).
#include "test_host.h"

#include "endpoint_dir.h"
#include "host/protocol.h"
#include "pass_bounds.h"
#include "stop_listening.h"

#include "common/hwnd_id.h"

namespace posixtest
{

std::vector<std::byte> HostSendRequest(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace posix::host::wire;
    // The handle goes into the request as the number HwndValue gives, so a test can name a window
    // that does not exist.
    return Encode(MessageRequest{Kind::Send, posix::HwndValue(hwnd), msg, wParam, lParam});
}

std::vector<std::byte> HostIsWindowRequest(HWND hwnd)
{
    using namespace posix::host::wire;
    return Encode(IsWindowRequest{posix::HwndValue(hwnd)});
}

std::vector<std::byte> HostIsWindowReply(bool isWindow)
{
    using namespace posix::host::wire;
    // The answer travels in the value as 1 or 0 with status Ok: "not a window" is a successful
    // reply, not a failed request.
    return Encode(Reply{Kind::IsWindow, Status::Ok, isWindow ? 1u : 0u});
}

// Returns false and leaves *value untouched when the bytes do not decode as a reply to Send or the
// status is not Ok.
bool HostSendReplyValue(const std::vector<std::byte>& reply, LRESULT* value)
{
    using namespace posix::host::wire;
    // Ties the size the tests use to the wire format's; changing one alone stops the build.
    static_assert(kHostReplySize == kReplySize);
    const auto decoded = DecodeReply(reply, Kind::Send);
    if (!decoded || decoded->status != Status::Ok)
        return false;
    *value = static_cast<LRESULT>(decoded->value);
    return true;
}

void HostSetSharedTempRoot(const std::string& root)
{
    posix::host::SetSharedTempRoot(root);
}

void HostStopListening()
{
    posix::host::StopListening();
}

int HostAcceptsPerPass()
{
    return posix::host::kMaxAcceptsPerPass;
}

int HostRequestsPerPass()
{
    return posix::host::kMaxRequestsPerPass;
}

std::string HostSocketPath(pid_t pid)
{
    const auto dir = posix::host::CheckedEndpointDirectory(nullptr);
    // Empty when there is no usable endpoint directory.
    return dir ? posix::host::SocketPath(*dir, pid) : std::string();
}

} // namespace posixtest
