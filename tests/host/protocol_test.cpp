// The wire format: what round-trips, and which byte sequences are refused before any
// delivery happens.
#include "host/protocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using namespace posix::host::wire;

// Pins the wire format of the host protocol in both directions: Encode must give exact bytes, and
// the scanner and decoders must take those bytes and refuse damaged ones. Bytes spells out
// messages by hand, while PutU32 overwrites one field of a message that Encode made, so that a
// refusal can be traced to that field. ScanRequest is tested on framing (Incomplete, Complete or
// Malformed), and DecodeRequest and DecodeReply on whether the content holds together. Everything
// runs on byte vectors in memory, with no connection.
std::vector<std::byte> Bytes(std::initializer_list<int> values)
{
    std::vector<std::byte> out;
    for (int v : values)
        out.push_back(static_cast<std::byte>(v));
    return out;
}

// Writes v low byte first whatever the machine's own byte order, so 99 becomes 63 00 00 00. The
// vector must already hold four bytes from at onwards, because operator[] does not check.
void PutU32(std::vector<std::byte>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}

TEST(HostProtocol, RequestsRoundTrip)
{
    // Values that fill 64 bits or are negative would come back changed if the decoder narrowed a
    // field. The find requests cover an absent string (nullopt) as well as an empty one.
    const Request requests[] = {
        MessageRequest{Kind::Send, 0x0000123400000007ull, 0x0569, ~0ull, -5},
        MessageRequest{Kind::Post, 1, 0x0010, 0, 0},
        FindRequest{u"KorvaneSplashWndClass", std::nullopt},
        FindRequest{std::nullopt, u"SplashWnd"},
        FindRequest{u"", u""},
        FindRequest{},
        IsWindowRequest{42},
    };
    for (const Request& request : requests)
    {
        const auto bytes = Encode(request);
        const ScanResult scan = ScanRequest(bytes);
        ASSERT_EQ(scan.state, Scan::Complete);
        // The scanned size counts the header as well as the payload, so it equals the whole
        // buffer.
        EXPECT_EQ(scan.size, bytes.size());
        const auto decoded = DecodeRequest(bytes);
        ASSERT_TRUE(decoded);
        // Encoding again compares every encoded field at once, without needing an equality
        // operator on the request types.
        EXPECT_EQ(Encode(*decoded), bytes);
    }
}

// The bytes themselves, written out by hand from the format's description: peers built from
// other versions of this code read them, so a change of order, width or byte order must show.
TEST(HostProtocol, EncodesTheDocumentedBytes)
{
    const struct
    {
        const char* name;
        Request request;
        // Every request opens with 12 bytes: four of magic, a 16-bit version, a 16-bit kind and a
        // 32-bit payload length, low byte first. For "find by class and name" the length is 0x0E =
        // 14: 8 bytes of flags and string lengths, then three UTF-16 units of 2 bytes. Flag bit 0
        // marks a class and bit 1 a name, hence 3 here and 2 for the name alone.
        std::vector<std::byte> bytes;
    } cases[] = {
        {"send",
         MessageRequest{Kind::Send, 0x0000123400000007ull, 0x0569, 0x0102030405060708ull, -5},
         Bytes({0x53, 0x57, 0x48, 0x50, 0x01, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00,
                0x00, 0x07, 0x00, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00, 0x69, 0x05,
                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04,
                0x03, 0x02, 0x01, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"post", MessageRequest{Kind::Post, 1, 0x0010, 0, 0},
         Bytes({0x53, 0x57, 0x48, 0x50, 0x01, 0x00, 0x02, 0x00, 0x20, 0x00, 0x00,
                0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"find by class and name", FindRequest{u"Ab", u"c"},
         Bytes({0x53, 0x57, 0x48, 0x50, 0x01, 0x00, 0x03, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x03,
                0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x41, 0x00, 0x62, 0x00, 0x63, 0x00})},
        {"find by name only", FindRequest{std::nullopt, u"\u00E9"},
         Bytes({0x53, 0x57, 0x48, 0x50, 0x01, 0x00, 0x03, 0x00, 0x0A, 0x00, 0x00,
                0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xE9, 0x00})},
        {"is-window", IsWindowRequest{0x0102030405060708ull},
         Bytes({0x53, 0x57, 0x48, 0x50, 0x01, 0x00, 0x04, 0x00, 0x08, 0x00,
                0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01})},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Encode(c.request), c.bytes) << c.name;
        const auto decoded = DecodeRequest(c.bytes);
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(Encode(*decoded), c.bytes) << c.name;
    }

    // A reply has a fixed 24 bytes: the status stands at offset 8, where a request has its payload
    // length, and the 64-bit value starts at offset 16.
    const auto reply =
        Bytes({0x53, 0x57, 0x48, 0x50, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x00, 0x00, 0xF0, 0xDE, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(Encode(Reply{Kind::Send, Status::Ok, 0x123456789ABCDEF0ull}), reply);
    const auto busy =
        Bytes({0x53, 0x57, 0x48, 0x50, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(Encode(Reply{static_cast<Kind>(0), Status::Busy, 0}), busy);
    const auto decoded = DecodeReply(reply, Kind::Send);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->value, 0x123456789ABCDEF0ull);
}

TEST(HostProtocol, EveryPrefixIsIncomplete)
{
    // The message is 12 + 8 + 2 * (5 + 4) = 38 bytes, so the loop tries lengths 0 to 37, cutting
    // inside the header, the lengths and the strings.
    const auto bytes = Encode(FindRequest{u"Class", u"Name"});
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(ScanRequest(std::span(bytes).first(n)).state, Scan::Incomplete) << n;
}

TEST(HostProtocol, BadHeadersAreMalformed)
{
    const auto good = Encode(IsWindowRequest{1});
    struct Case
    {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        bool wide; // 32-bit field, else 16-bit
    };
    // Each case must be Malformed and not Incomplete, or a reader would go on waiting for bytes.
    // Kind 5 is one past the last kind, and 7 is one byte short of the handle an is-window request
    // carries. With 0xFFFFFFFF, adding the 12-byte header in 32 bits would wrap round to 11 and
    // look like a short message.
    const Case cases[] = {
        {"magic", 0, 0x12345678, true},
        {"version", 4, 2, false},
        {"kind 0", 6, 0, false},
        {"kind 5", 6, 5, false},
        {"short payload", 8, 7, true},
        {"oversized", 8, kMaxPayload + 1, true},
        {"huge length", 8, 0xFFFFFFFF, true},
    };
    for (const Case& c : cases)
    {
        auto bytes = good;
        if (c.wide)
            PutU32(bytes, c.offset, c.value);
        else
        {
            bytes[c.offset] = static_cast<std::byte>(c.value & 0xFF);
            bytes[c.offset + 1] = static_cast<std::byte>(c.value >> 8);
        }
        EXPECT_EQ(ScanRequest(bytes).state, Scan::Malformed) << c.what;
    }
    // Garbage is refused by its first bytes, before a whole header has arrived.
    EXPECT_EQ(ScanRequest(Bytes({'G', 'E', 'T', ' '})).state, Scan::Malformed);
}

TEST(HostProtocol, BadPayloadsAreRefused)
{
    auto reserved = Encode(MessageRequest{Kind::Send, 1, 2, 3, 4});
    // The four bytes after the 64-bit handle and the 32-bit message number are zero in a valid
    // message; any other value is refused.
    PutU32(reserved, kHeaderSize + 12, 1);
    EXPECT_FALSE(DecodeRequest(reserved));

    // Find: string lengths that disagree with the payload, unknown flags, a length without
    // its flag.
    auto find = Encode(FindRequest{u"ab", u"c"});
    const std::size_t flags = kHeaderSize;
    auto longer = find;
    // The class length goes from 2 to 3, so the strings claim 4 units (8 bytes) where the payload
    // holds 6.
    longer[flags + 2] = std::byte{3};
    EXPECT_FALSE(DecodeRequest(longer));
    auto unknownFlag = find;
    // Bit 2 is set on top of the two known flags.
    unknownFlag[flags] = std::byte{0x7};
    EXPECT_FALSE(DecodeRequest(unknownFlag));
    auto lengthWithoutFlag = find;
    // Only the name flag is left, while the class length still says 2.
    lengthWithoutFlag[flags] = std::byte{0x2};
    EXPECT_FALSE(DecodeRequest(lengthWithoutFlag));
}

TEST(HostProtocol, RepliesCheckKindAndSize)
{
    const auto reply = Encode(Reply{Kind::Send, Status::Ok, 0xFFFFFFFFFFFFFFFFull});
    ASSERT_EQ(reply.size(), kReplySize);
    const auto decoded = DecodeReply(reply, Kind::Send);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->value, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_FALSE(DecodeReply(reply, Kind::Find));
    EXPECT_FALSE(DecodeReply(std::span(reply).first(kReplySize - 1), Kind::Send));
    auto badStatus = reply;
    // Offset 8 holds the status, and 99 is not one the decoder accepts.
    PutU32(badStatus, 8, 99);
    EXPECT_FALSE(DecodeReply(badStatus, Kind::Send));

    // BUSY comes before the server knows the request's kind: kind 0, whatever was asked.
    const auto busy = Encode(Reply{static_cast<Kind>(0), Status::Busy, 0});
    for (const Kind asked : {Kind::Send, Kind::Post, Kind::Find, Kind::IsWindow})
    {
        const auto got = DecodeReply(busy, asked);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status, Status::Busy);
    }
    // Kind 0 and Busy are accepted only together: Busy under a real kind is refused, and so is
    // kind 0 with another status.
    EXPECT_FALSE(DecodeReply(Encode(Reply{Kind::Send, Status::Busy, 0}), Kind::Send));
    EXPECT_FALSE(DecodeReply(Encode(Reply{static_cast<Kind>(0), Status::Ok, 0}), Kind::Send));
}

} // namespace
