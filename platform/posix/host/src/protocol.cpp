// Encoding and bounded decoding of the host wire format (see protocol.h).
#include "host/protocol.h"

#include "byte_reader.h"

namespace posix::host::wire
{
namespace
{

// Requests and replies become flat bytes here and are parsed back without trusting their lengths.
// Encode writes fields through Writer in a fixed order, and DecodePayload and DecodeReply must
// read them in that same order. On the receiving side ScanRequest judges the front of a buffer
// that may still be filling; DecodeRequest repeats that scan, then hands DecodePayload a Reader
// confined to that one payload. Nothing is kept between calls, so the caller holds the buffer and
// removes what was consumed.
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
    std::vector<std::byte> Take() { return std::move(bytes_); }

private:
    // Lowest byte first, whatever the machine's own order: 0x0113 with count 2 becomes 0x13, 0x01.
    void Bytes(std::uint64_t v, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes_.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
    }
    std::vector<std::byte> bytes_;
};

// The wire format's fields over the shared bounded reader; every read checks what remains.
class Reader
{
public:
    explicit Reader(std::span<const std::byte> bytes)
        : reader_({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})
    {
    }

    std::optional<std::uint16_t> U16() { return reader_.U16(); }
    std::optional<std::uint32_t> U32() { return reader_.U32(); }
    std::optional<std::uint64_t> U64() { return reader_.U64(); }
    std::optional<std::u16string> Units(std::size_t count)
    {
        // Checked before the reserve, so a count larger than the data behind it allocates nothing.
        if (count * 2 > Remaining())
            return std::nullopt;
        std::u16string s;
        s.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto unit = U16();
            if (!unit)
                return std::nullopt;
            s.push_back(static_cast<char16_t>(*unit));
        }
        return s;
    }
    std::size_t Remaining() const { return reader_.Remaining(); }

private:
    bytes::ByteReader reader_;
};

// These bits tell an absent string from an empty one: a set bit with length 0 decodes to an empty
// string, a clear bit to nullopt, which the server passes on as a null pointer.
constexpr std::uint16_t kHasClass = 1;
constexpr std::uint16_t kHasName = 2;

void Header(Writer& w, Kind kind, std::size_t payload)
{
    w.U32(kMagic);
    w.U16(kVersion);
    w.U16(static_cast<std::uint16_t>(kind));
    w.U32(static_cast<std::uint32_t>(payload));
}

// A range test, so it holds only while Send is the lowest kind, IsWindow the highest, and no value
// between them is unused.
bool KnownKind(std::uint16_t kind)
{
    return kind >= static_cast<std::uint16_t>(Kind::Send) &&
           kind <= static_cast<std::uint16_t>(Kind::IsWindow);
}

// Expects r to hold exactly one payload whose length ScanRequest has already accepted.
std::optional<Request> DecodePayload(Kind kind, Reader& r)
{
    switch (kind)
    {
    case Kind::Send:
    case Kind::Post:
    {
        const auto hwnd = r.U64();
        const auto msg = r.U32();
        const auto reserved = r.U32();
        const auto wParam = r.U64();
        const auto lParam = r.U64();
        // The emptiness tests come first, so reserved is dereferenced only when it was read.
        if (!hwnd || !msg || !reserved || !wParam || !lParam || *reserved != 0)
            return std::nullopt;
        return MessageRequest{kind, *hwnd, *msg, *wParam, static_cast<std::int64_t>(*lParam)};
    }
    case Kind::Find:
    {
        const auto flagsField = r.U16();
        const auto classField = r.U16();
        const auto nameField = r.U16();
        const auto reserved = r.U16();
        if (!flagsField || !classField || !nameField || !reserved || *reserved != 0)
            return std::nullopt;
        const std::uint16_t flags = *flagsField;
        const std::uint16_t classLen = *classField;
        const std::uint16_t nameLen = *nameField;
        if ((flags & ~(kHasClass | kHasName)) != 0)
            return std::nullopt;
        // A length without its flag is refused rather than ignored.
        if ((!(flags & kHasClass) && classLen != 0) || (!(flags & kHasName) && nameLen != 0))
            return std::nullopt;
        // The strings must fill the rest of the payload exactly: lengths 3 and 5 need 2 * (3 + 5)
        // = 16 bytes, and 15 or 17 are refused.
        if (r.Remaining() != 2 * (static_cast<std::size_t>(classLen) + nameLen))
            return std::nullopt;
        FindRequest f;
        if (flags & kHasClass && !(f.className = r.Units(classLen)))
            return std::nullopt;
        if (flags & kHasName && !(f.windowName = r.Units(nameLen)))
            return std::nullopt;
        return f;
    }
    case Kind::IsWindow:
        if (const auto hwnd = r.U64())
            return IsWindowRequest{*hwnd};
        return std::nullopt;
    }
    return std::nullopt;
}

// 0 means the size varies; ScanRequest then applies only the lower and upper limits.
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
        // The five fields that follow take 8 + 4 + 4 + 8 + 8 = 32 bytes; the size announced here
        // must match them, or the receiver refuses the request or misplaces the next one.
        Header(w, m->kind, kMessagePayloadSize);
        w.U64(m->hwnd);
        w.U32(m->msg);
        w.U32(0);
        w.U64(m->wParam);
        w.U64(static_cast<std::uint64_t>(m->lParam));
    }
    else if (const auto* f = std::get_if<FindRequest>(&request))
    {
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

// Unlike a request, a reply carries no payload length: it has one size, which DecodeReply demands
// exactly.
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

// Incomplete asks the caller to read more, while Malformed is final, since further bytes cannot
// mend it. Size and kind mean something only with Complete; the other results carry fillers. Size
// covers the first request alone, so bytes of a following one may stand behind it.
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
    // Judged before waiting for the payload: the server stops reading at kHeaderSize + kMaxPayload
    // bytes, so a longer request would stay Incomplete for good.
    if (*length > kMaxPayload || (fixed != 0 && *length != fixed) ||
        (fixed == 0 && *length < kFindFixedSize))
        return {Scan::Malformed, 0, Kind::Send};
    const std::size_t size = kHeaderSize + *length;
    if (bytes.size() < size)
        return {Scan::Incomplete, 0, Kind::Send};
    return {Scan::Complete, size, static_cast<Kind>(*kind)};
}

std::optional<Request> DecodeRequest(std::span<const std::byte> bytes)
{
    const ScanResult scan = ScanRequest(bytes);
    if (scan.state != Scan::Complete)
        return std::nullopt;
    // Cut to this request's payload, because the Find case compares its string lengths with all
    // that remains in the reader.
    Reader r(bytes.subspan(kHeaderSize, scan.size - kHeaderSize));
    return DecodePayload(scan.kind, r);
}

// The caller names the kind it asked for, so a reply to some other kind of request is refused.
std::optional<Reply> DecodeReply(std::span<const std::byte> bytes, Kind expected)
{
    if (bytes.size() != kReplySize)
        return std::nullopt;
    Reader r(bytes);
    const auto magic = r.U32();
    const auto version = r.U16();
    const auto kindField = r.U16();
    const auto statusField = r.U32();
    const auto reserved = r.U32();
    const auto value = r.U64();
    if (!magic || !version || !kindField || !statusField || !reserved || !value)
        return std::nullopt;
    if (*magic != kMagic || *version != kVersion)
        return std::nullopt;
    const auto kind = *kindField;
    const auto status = *statusField;
    // Busy is the highest status accepted; testing the raw number first keeps the cast below
    // within the known range.
    if (*reserved != 0 || status > static_cast<std::uint32_t>(Status::Busy))
        return std::nullopt;
    const bool busy = status == static_cast<std::uint32_t>(Status::Busy);
    // A busy server answers without looking at the request's kind and sends 0 there, so a Busy
    // reply must carry 0 and any other status the expected kind. The returned Reply names the
    // expected kind in both cases.
    if (kind != (busy ? 0 : static_cast<std::uint16_t>(expected)))
        return std::nullopt;
    return Reply{expected, static_cast<Status>(status), *value};
}

} // namespace posix::host::wire
