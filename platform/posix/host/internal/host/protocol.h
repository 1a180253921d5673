// The wire format between host endpoints. All integers are little-endian.
//
// A request is a 12-byte header followed by its payload:
//   u32 magic 0x50485753 ("SWHP")   u16 version (1)   u16 kind   u32 payload length
// The payload length is at most kMaxPayload; each kind has a fixed or bounded payload:
//   SEND, POST (32 bytes)  u64 hwnd, u32 msg, u32 reserved (0), u64 wParam, i64 lParam
//   FIND (8 + 2n bytes)    u16 flags (bit 0: class given, bit 1: window name given),
//                          u16 class length, u16 name length, u16 reserved (0), then the
//                          class and the name as UTF-16 code units, no terminators
//   ISWINDOW (8 bytes)     u64 hwnd
// A reply is 24 bytes:
//   u32 magic   u16 version   u16 kind (as requested)   u32 status   u32 reserved (0)
//   u64 value: the LRESULT (SEND), the handle found or 0 (FIND), 1 or 0 (POST, ISWINDOW)
// A server with no room for another connection may answer one BUSY reply (kind 0, status
// Busy, value 0) before reading anything and close: no request of it was handled, so the
// client may ask again.
// A request that breaks any of these rules ends its connection without a reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace posix::host::wire
{

inline constexpr std::uint32_t kMagic = 0x50485753;
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kReplySize = 24;
inline constexpr std::size_t kMaxPayload = 4096;
inline constexpr std::size_t kMessagePayloadSize = 32;
inline constexpr std::size_t kFindFixedSize = 8;
inline constexpr std::size_t kMaxFindUnits = (kMaxPayload - kFindFixedSize) / 2;

enum class Kind : std::uint16_t
{
    Send = 1,
    Post = 2,
    Find = 3,
    IsWindow = 4,
};

enum class Status : std::uint32_t
{
    Ok = 0,
    NoWindow = 1,       // the handle names no live window of that process
    PointerMessage = 2, // the message carries pointers and cannot cross processes
    Failed = 3,
    Busy = 4, // refused before reading: nothing was handled
};

struct MessageRequest
{
    Kind kind; // Send or Post
    std::uint64_t hwnd;
    std::uint32_t msg;
    std::uint64_t wParam;
    std::int64_t lParam;
};

struct FindRequest
{
    std::optional<std::u16string> className;
    std::optional<std::u16string> windowName;
};

struct IsWindowRequest
{
    std::uint64_t hwnd;
};

using Request = std::variant<MessageRequest, FindRequest, IsWindowRequest>;

struct Reply
{
    Kind kind;
    Status status;
    std::uint64_t value;
};

std::vector<std::byte> Encode(const Request& request);
std::vector<std::byte> Encode(const Reply& reply);

// What the bytes at the start of an input buffer hold.
enum class Scan
{
    Incomplete, // a valid prefix; wait for more
    Complete,   // one whole request of the reported size
    Malformed,  // never valid, whatever follows
};

struct ScanResult
{
    Scan state;
    std::size_t size; // bytes of the whole request when Complete
    Kind kind;        // when Complete
};

// Looks only at the header: enough to decide how many bytes to wait for.
ScanResult ScanRequest(std::span<const std::byte> bytes);

// Decodes one complete request (as ScanRequest sized it); nullopt when the payload is invalid.
std::optional<Request> DecodeRequest(std::span<const std::byte> bytes);

// Decodes a reply of exactly kReplySize bytes to a request of that kind, or a BUSY reply.
std::optional<Reply> DecodeReply(std::span<const std::byte> bytes, Kind expected);

} // namespace posix::host::wire
