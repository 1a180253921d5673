// Encoding and bounded decoding of the host wire format (see protocol.h).
#include "protocol.h"

namespace posix::host::wire
{
namespace
{

// Builds a message by appending to one growing buffer, so the order of the calls is the layout on
// the wire. Shifting bytes out, rather than copying memory, makes the result independent of the
// host's byte order.
class Writer
{
public:
    void U16(std::uint16_t v) { Bytes(v, 2); }
    void U32(std::uint32_t v) { Bytes(v, 4); }
    void U64(std::uint64_t v) { Bytes(v, 8); }
    void Units(const std::u16string& s)
    {
        for (char16_t c : s)
            U16(static_cast<std::uint16_t>(c));
    }
    // Moves the buffer out, so it is the last call on a writer.
    std::vector<std::byte> Take() { return std::move(m_bytes); }

private:
    // Lowest byte first: kMagic, 0x50485753, goes out as 53 57 48 50.
    void Bytes(std::uint64_t v, int count)
    {
        for (int i = 0; i < count; ++i)
            m_bytes.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
    }
    std::vector<std::byte> m_bytes;
};

// Reads little-endian values from a span; every read checks what remains.
class Reader
{
public:
    // The reader keeps a view and copies nothing; the bytes must outlive it.
    explicit Reader(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    std::optional<std::uint16_t> U16() { return Take<std::uint16_t>(2); }
    std::optional<std::uint32_t> U32() { return Take<std::uint32_t>(4); }
    std::optional<std::uint64_t> U64() { return Take<std::uint64_t>(8); }
    // Takes a count of code units, not bytes. The size is checked once up front, so a string that
    // does not fit consumes nothing and the reads in the loop cannot fail.
    std::optional<std::u16string> Units(std::size_t count)
    {
        if (count * 2 > Remaining())
            return std::nullopt;
        std::u16string s;
        s.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            s.push_back(static_cast<char16_t>(*U16()));
        return s;
    }
    // m_pos moves only after a successful check and so never passes the end; the subtraction
    // cannot wrap.
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

private:
    // A read that does not fit leaves the position where it was.
    template <typename T> std::optional<T> Take(std::size_t count)
    {
        if (count > Remaining())
            return std::nullopt;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < count; ++i)
            v |= static_cast<std::uint64_t>(m_bytes[m_pos + i]) << (8 * i);
        m_pos += count;
        return static_cast<T>(v);
    }
    std::span<const std::byte> m_bytes;
    std::size_t m_pos = 0;
};

constexpr std::uint16_t kHasClass = 1;
constexpr std::uint16_t kHasName = 2;

void Header(Writer& w, Kind kind, std::size_t payload)
{
    w.U32(kMagic);
    w.U16(kVersion);
    w.U16(static_cast<std::uint16_t>(kind));
    w.U32(static_cast<std::uint32_t>(payload));
}

// A range test that relies on the values of Kind being contiguous: a kind added after IsWindow
// must move the upper bound. Kind 0, which a BUSY reply carries, is refused in a request.
bool KnownKind(std::uint16_t kind)
{
    return kind >= static_cast<std::uint16_t>(Kind::Send) &&
           kind <= static_cast<std::uint16_t>(Kind::IsWindow);
}

// Dereferences its reads unchecked, so the payload must already have the size ScanRequest demands
// for this kind: 32 bytes, 8 bytes, or at least 8 for Find.
std::optional<Request> DecodePayload(Kind kind, Reader& r)
{
    switch (kind)
    {
    case Kind::Send:
    case Kind::Post:
    {
        // Braced initializers are evaluated left to right, which keeps hwnd ahead of msg as on the
        // wire.
        MessageRequest m{kind, *r.U64(), *r.U32(), 0, 0};
        if (*r.U32() != 0)
            return std::nullopt;
        m.wParam = *r.U64();
        m.lParam = static_cast<std::int64_t>(*r.U64());
        return m;
    }
    case Kind::Find:
    {
        const std::uint16_t flags = *r.U16();
        const std::uint16_t classLen = *r.U16();
        const std::uint16_t nameLen = *r.U16();
        if (*r.U16() != 0 || (flags & ~(kHasClass | kHasName)) != 0)
            return std::nullopt;
        // A length without its flag is refused, while a flag with length 0 is valid and yields an
        // empty string, distinct from an absent one.
        if ((!(flags & kHasClass) && classLen != 0) || (!(flags & kHasName) && nameLen != 0))
            return std::nullopt;
        // The strings must fill the rest exactly. A class of 4 units without a name needs 8 bytes
        // here, a payload of 16 in all. After this check neither Units call can fail.
        if (r.Remaining() != 2 * (static_cast<std::size_t>(classLen) + nameLen))
            return std::nullopt;
        FindRequest f;
        if (flags & kHasClass)
            f.className = r.Units(classLen);
        if (flags & kHasName)
            f.windowName = r.Units(nameLen);
        return f;
    }
    case Kind::IsWindow:
        return IsWindowRequest{*r.U64()};
    }
    return std::nullopt;
}

// 0 means the size varies, and ScanRequest then applies the bounds for Find instead.
std::size_t FixedPayloadSize(Kind kind)
{
    switch (kind)
    {
    case Kind::Send:
    case Kind::Post:
        return kMessagePayloadSize;
    case Kind::IsWindow:
        return 8;
    case Kind::Find:
        break;
    }
    return 0;
}

} // namespace

std::vector<std::byte> Encode(const Request& request)
{
    Writer w;
    if (const auto* m = std::get_if<MessageRequest>(&request))
    {
        Header(w, m->kind, kMessagePayloadSize);
        w.U64(m->hwnd);
        w.U32(m->msg);
        w.U32(0);
        w.U64(m->wParam);
        w.U64(static_cast<std::uint64_t>(m->lParam));
    }
    else if (const auto* f = std::get_if<FindRequest>(&request))
    {
        // The client's Find checks the strings against kMaxFindUnits before encoding, which keeps
        // both lengths within 16 bits and the payload within kMaxPayload.
        const std::size_t classLen = f->className ? f->className->size() : 0;
        const std::size_t nameLen = f->windowName ? f->windowName->size() : 0;
        Header(w, Kind::Find, kFindFixedSize + 2 * (classLen + nameLen));
        w.U16(static_cast<std::uint16_t>((f->className ? kHasClass : 0) |
                                         (f->windowName ? kHasName : 0)));
        w.U16(static_cast<std::uint16_t>(classLen));
        w.U16(static_cast<std::uint16_t>(nameLen));
        w.U16(0);
        if (f->className)
            w.Units(*f->className);
        if (f->windowName)
            w.Units(*f->windowName);
    }
    else
    {
        Header(w, Kind::IsWindow, 8);
        w.U64(std::get<IsWindowRequest>(request).hwnd);
    }
    return w.Take();
}

std::vector<std::byte> Encode(const Reply& reply)
{
    Writer w;
    w.U32(kMagic);
    w.U16(kVersion);
    w.U16(static_cast<std::uint16_t>(reply.kind));
    w.U32(static_cast<std::uint32_t>(reply.status));
    w.U32(0);
    w.U64(reply.value);
    return w.Take();
}

// Unless the state is Complete, the size 0 and the kind Send in the result are only fillers.
ScanResult ScanRequest(std::span<const std::byte> bytes)
{
    Reader r(bytes);
    // Judge each field as soon as it has arrived, so garbage is refused early.
    const auto magic = r.U32();
    if (!magic)
        return {Scan::Incomplete, 0, Kind::Send};
    if (*magic != kMagic)
        return {Scan::Malformed, 0, Kind::Send};
    const auto version = r.U16();
    if (!version)
        return {Scan::Incomplete, 0, Kind::Send};
    if (*version != kVersion)
        return {Scan::Malformed, 0, Kind::Send};
    const auto kind = r.U16();
    if (!kind)
        return {Scan::Incomplete, 0, Kind::Send};
    if (!KnownKind(*kind))
        return {Scan::Malformed, 0, Kind::Send};
    const auto length = r.U32();
    if (!length)
        return {Scan::Incomplete, 0, Kind::Send};
    const std::size_t fixed = FixedPayloadSize(static_cast<Kind>(*kind));
    // For Find any length from 8 to 4096 passes here, odd ones included; DecodePayload compares it
    // with the string lengths later.
    if (*length > kMaxPayload || (fixed != 0 && *length != fixed) ||
        (fixed == 0 && *length < kFindFixedSize))
        return {Scan::Malformed, 0, Kind::Send};
    // At most 12 + 4096 = 4108 bytes, the same limit the server puts on its input buffer, so a
    // full buffer always holds a whole request or a malformed one.
    const std::size_t size = kHeaderSize + *length;
    // More bytes than size are fine: they belong to the next request, and the caller removes only
    // size bytes.
    if (bytes.size() < size)
        return {Scan::Incomplete, 0, Kind::Send};
    return {Scan::Complete, size, static_cast<Kind>(*kind)};
}

std::optional<Request> DecodeRequest(std::span<const std::byte> bytes)
{
    const ScanResult scan = ScanRequest(bytes);
    if (scan.state != Scan::Complete)
        return std::nullopt;
    // Cut to this request's payload, so that Remaining in DecodePayload does not count bytes that
    // follow it.
    Reader r(bytes.subspan(kHeaderSize, scan.size - kHeaderSize));
    // The scan guaranteed the payload size, so the fixed-size reads inside cannot fail.
    return DecodePayload(scan.kind, r);
}

std::optional<Reply> DecodeReply(std::span<const std::byte> bytes, Kind expected)
{
    // The reads below add up to exactly these 24 bytes, so none of them can come back empty.
    if (bytes.size() != kReplySize)
        return std::nullopt;
    Reader r(bytes);
    if (*r.U32() != kMagic || *r.U16() != kVersion)
        return std::nullopt;
    const auto kind = *r.U16();
    const auto status = *r.U32();
    // Checked before the cast, so that a Reply holds only listed statuses; a status added after
    // Busy must move this bound.
    if (*r.U32() != 0 || status > static_cast<std::uint32_t>(Status::Busy))
        return std::nullopt;
    const bool busy = status == static_cast<std::uint32_t>(Status::Busy);
    // BUSY is sent before the request is read, so it must carry kind 0; other replies must name
    // the kind that was asked.
    if (kind != (busy ? 0 : static_cast<std::uint16_t>(expected)))
        return std::nullopt;
    // A BUSY reply is returned with the expected kind, not 0; callers recognize it by its status.
    return Reply{expected, static_cast<Status>(status), *r.U64()};
}

} // namespace posix::host::wire
