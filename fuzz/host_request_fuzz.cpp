// The endpoint's request parser over any bytes as a connection's stream: requests taken one
// after another as the server takes them. A prefix of a complete request is incomplete, a
// decoded request encodes back to its own bytes, and nothing reads past the bytes given.
#include "fuzz_support.h"
#include "host/protocol.h"

#include <algorithm>

namespace wire = posix::host::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using fuzzing::Check;
    // A copy of exactly the input's size, so that a read past it is caught.
    const std::vector<std::byte> stream(reinterpret_cast<const std::byte*>(data),
                                        reinterpret_cast<const std::byte*>(data) + size);
    std::span<const std::byte> rest(stream);
    while (!rest.empty())
    {
        const wire::ScanResult scan = wire::ScanRequest(rest);
        if (scan.state != wire::Scan::Complete)
            break;
        Check(scan.size >= wire::kHeaderSize && scan.size <= wire::kHeaderSize + wire::kMaxPayload,
              "a complete request outside the allowed size");
        Check(scan.size <= rest.size(), "a complete request longer than the bytes");
        for (std::size_t cut = 0; cut < scan.size; ++cut)
            Check(wire::ScanRequest(rest.first(cut)).state == wire::Scan::Incomplete,
                  "a prefix of a complete request is not incomplete");
        const std::vector<std::byte> request(rest.begin(), rest.begin() + scan.size);
        const std::optional<wire::Request> decoded = wire::DecodeRequest(request);
        if (!decoded)
            break; // the server ends the connection
        Check(wire::Encode(*decoded) == request, "a decoded request encodes otherwise");
        rest = rest.subspan(scan.size);
    }
    // Replies to each kind decode from any 24 bytes or are refused, never read beyond.
    if (size >= wire::kReplySize)
    {
        const std::vector<std::byte> reply(stream.begin(), stream.begin() + wire::kReplySize);
        for (const wire::Kind kind :
             {wire::Kind::Send, wire::Kind::Post, wire::Kind::Find, wire::Kind::IsWindow})
            if (const auto decoded = wire::DecodeReply(reply, kind))
                Check(decoded->status == decoded->status, "");
    }
    return 0;
}
