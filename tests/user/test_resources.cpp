// A small resource table for these tests, in place of the program's generated one.
#include "test_kernel.h"

#include "windows.h"

#include <string>
#include <vector>

namespace
{

// Builds resource data byte by byte and registers it while static objects are initialised, before
// any test runs. Bytes appends little-endian values and text, the builder functions lay out one
// resource each with it, and Build gathers these in a Table. Finish must come after the last Add,
// when storage no longer grows and moves its elements.
struct Bytes
{
    std::vector<BYTE> data;
    Bytes& Word(WORD w)
    {
        data.push_back(static_cast<BYTE>(w));
        data.push_back(static_cast<BYTE>(w >> 8));
        return *this;
    }
    // The terminator is written even for an empty string, which therefore takes one word.
    Bytes& Text(std::u16string_view s)
    {
        for (char16_t c : s)
            Word(c);
        return Word(0);
    }
    // The length comes first and no terminator follows: a string of three characters takes four
    // words.
    Bytes& Counted(std::u16string_view s)
    {
        Word(static_cast<WORD>(s.size()));
        for (char16_t c : s)
            Word(c);
        return *this;
    }
    Bytes& Byte(BYTE b)
    {
        data.push_back(b);
        return *this;
    }
    Bytes& Dword(DWORD d) { return Word(static_cast<WORD>(d)).Word(static_cast<WORD>(d >> 16)); }
};

Bytes StringBlock(std::initializer_list<std::u16string_view> strings)
{
    Bytes b;
    int n = 0;
    for (auto s : strings)
    {
        b.Counted(s);
        ++n;
    }
    // A block holds 16 strings found by position, so the unused places need an empty entry of
    // length 0.
    for (; n < 16; ++n)
        b.Counted(u"");
    return b;
}

Bytes Menu()
{
    Bytes b;
    b.Word(0).Word(0);
    // A popup item has no id word, and its children follow directly. MF_END marks the last item of
    // a level: E&xit ends the first popup, &Help ends the bar and &About ends the second popup.
    b.Word(MF_POPUP).Text(u"&File");
    b.Word(0).Word(100).Text(u"&New");
    b.Word(0).Word(0).Text(u"");
    b.Word(MF_END).Word(101).Text(u"E&xit");
    b.Word(MF_POPUP | MF_END).Text(u"&Help");
    b.Word(MF_END).Word(102).Text(u"&About");
    return b;
}

Bytes Accelerators()
{
    Bytes b;
    b.Word(FVIRTKEY | FCONTROL).Word('N').Word(100).Word(0);
    b.Word(FVIRTKEY | 0x80).Word(VK_F1).Word(102).Word(0);
    return b;
}

Bytes IconGroup(WORD small, WORD large)
{
    Bytes b;
    // The last header word is the number of entries and must match the two below. Each entry ends
    // with the id of its image, which is stored as a resource of its own.
    b.Word(0).Word(1).Word(2);
    b.Byte(16).Byte(16).Byte(0).Byte(0).Word(1).Word(32).Dword(8).Word(small);
    b.Byte(32).Byte(32).Byte(0).Byte(0).Word(1).Word(32).Dword(8).Word(large);
    return b;
}

struct Table
{
    std::vector<Bytes> storage;
    std::vector<posix::res::Resource> resources;

    void Add(WORD type, WORD id, Bytes bytes)
    {
        storage.push_back(std::move(bytes));
        ids.push_back({type, id});
    }
    void Finish()
    {
        for (std::size_t i = 0; i < storage.size(); ++i)
            resources.push_back(posix::res::Resource{ids[i].first, ids[i].second, storage[i].data});
    }
    // Runs parallel to storage: position i in both describes one resource, so Add has to push to
    // both.
    std::vector<std::pair<WORD, WORD>> ids;
};

Table Build()
{
    Table t;
    t.Add(6, 1, StringBlock({u"", u"Hello", u"", u"A\nB"}));
    t.Add(6, 9, StringBlock({u"SplashWnd\n\nSplashWnd"}));
    t.Add(4, 128, Menu());
    Bytes truncated = Menu();
    // Six bytes are three words, so the last item loses two characters and its terminator.
    truncated.data.resize(truncated.data.size() - 6);
    t.Add(4, 2, truncated);
    t.Add(9, 128, Accelerators());
    t.Add(14, 128, IconGroup(1, 2));
    // No images 8 and 9 are added, so this group is found but cannot be loaded as an icon.
    t.Add(14, 129, IconGroup(8, 9));
    t.Add(3, 1, Bytes{{1, 2, 3, 4, 5, 6, 7, 8}});
    t.Add(3, 2, Bytes{{1, 2, 3, 4, 5, 6, 7, 8}});
    t.Add(10, 5, Bytes{{'a', 'b', 'c'}});
    t.Finish();
    return t;
}

const Table s_table = Build();
// Exists for the call in its initialiser; the comma then supplies the bool. Objects in one file
// are initialised in order of definition, so it must stay below s_table.
[[maybe_unused]] const bool s_used = (posixtest::UseResources(s_table.resources), true);

} // namespace
