// The generated resource table: each resource parses in its Win32 binary format, consumes
// exactly its bytes, and says what SplashWnd.rc says.
#include "kernel/resources.h"
#include "afxres.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Win32's predefined resource type numbers, from RT_BITMAP to RT_GROUP_ICON. A resource is found
// by type and id together.
constexpr WORD kBitmap = 2, kIcon = 3, kMenu = 4, kDialog = 5, kString = 6, kAccel = 9,
               kGroupIcon = 14;

// A bounded little-endian reader: every read checks what remains.
class Reader
{
public:
    explicit Reader(std::span<const BYTE> data) : m_data(data) {}

    size_t Offset() const { return m_pos; }
    // Read never moves m_pos past the end, so this cannot wrap below zero.
    size_t Remaining() const { return m_data.size() - m_pos; }

    // Joins up to four bytes, lowest first: 28 00 00 00 gives 40. More than four would shift past
    // the width of a DWORD. A read past the end fails the test, moves to the end and gives 0, so
    // loops that run while bytes remain still finish.
    DWORD Read(size_t bytes)
    {
        if (bytes > Remaining())
        {
            ADD_FAILURE() << "read of " << bytes << " bytes past the end at " << m_pos;
            m_pos = m_data.size();
            return 0;
        }
        DWORD value = 0;
        for (size_t i = 0; i < bytes; ++i)
            value |= DWORD{m_data[m_pos + i]} << (8 * i);
        m_pos += bytes;
        return value;
    }
    WORD Word() { return static_cast<WORD>(Read(2)); }
    DWORD Dword() { return Read(4); }

    // A zero-terminated UTF-16 string, as ASCII for comparison.
    std::string Text()
    {
        std::string out;
        while (Remaining() >= 2)
        {
            WORD c = Word();
            if (c == 0)
                return out;
            out += c < 0x80 ? static_cast<char>(c) : '?';
        }
        ADD_FAILURE() << "unterminated string";
        return out;
    }
    // A name-or-ordinal field: the ordinal, or nullopt and the text.
    std::optional<WORD> NameOrOrdinal(std::string* text)
    {
        // The FFFF marker is looked at before it is consumed, because any other first word already
        // belongs to the text. An empty name is a single zero word and gives nullopt with empty
        // text.
        if (Remaining() >= 2 && m_data[m_pos] == 0xFF && m_data[m_pos + 1] == 0xFF)
        {
            Word();
            return Word();
        }
        *text = Text();
        return std::nullopt;
    }
    void AlignDword()
    {
        // The offset counts from the start of the resource, so alignment is relative to that: 22
        // moves to 24, and 24 stays.
        while (m_pos % 4 != 0 && Remaining() > 0)
            Read(1);
    }

private:
    std::span<const BYTE> m_data;
    size_t m_pos = 0;
};

// A missing resource fails the test and gives an empty span, so a Reader over it reports further
// reads as failures instead of following a null pointer.
std::span<const BYTE> Data(WORD type, WORD id)
{
    const posix::res::Resource* r = posix::res::Find(type, id);
    if (r == nullptr)
    {
        ADD_FAILURE() << "no resource of type " << type << " id " << id;
        return {};
    }
    return r->data;
}

TEST(ResourceTable, IdsAreUniquePerTypeAndFindMissesAbsentOnes)
{
    auto table = posix::res::ModuleResources();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(posix::res::Find(kBitmap, IDR_MAINFRAME), nullptr); // wrong type for that id
    EXPECT_EQ(posix::res::Find(kString, 1), nullptr);
    for (size_t i = 0; i < table.size(); ++i)
    {
        // Data must start on a four-byte boundary so that structures with DWORD fields can be read
        // in place.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(table[i].data.data()) % 4, 0u);
        EXPECT_FALSE(table[i].data.empty());
        for (size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].type == table[j].type && table[i].id == table[j].id);
    }
}

TEST(ResourceTable, SplashBitmapIsAPacked8BitDib)
{
    Reader r(Data(kBitmap, IDB_SPLASH));
    EXPECT_EQ(r.Dword(), 40u);         // biSize
    EXPECT_EQ(r.Dword(), 341u);        // biWidth
    EXPECT_EQ(r.Dword(), 195u);        // biHeight: positive, bottom-up
    EXPECT_EQ(r.Word(), 1u);           // biPlanes
    EXPECT_EQ(r.Word(), 8u);           // biBitCount
    EXPECT_EQ(r.Dword(), 0u);          // biCompression: BI_RGB
    const DWORD sizeImage = r.Dword(); // biSizeImage
    r.Dword();                         // biXPelsPerMeter
    r.Dword();                         // biYPelsPerMeter
    const DWORD clrUsed = r.Dword();   // biClrUsed
    EXPECT_TRUE(clrUsed == 0 || clrUsed == 256) << clrUsed;
    // Rows are padded to a multiple of four bytes, so 341 one-byte pixels take 344.
    constexpr size_t stride = (341 + 3) / 4 * 4;
    EXPECT_TRUE(sizeImage == 0 || sizeImage == stride * 195) << sizeImage;
    // So far 36 of the header's 40 bytes are read. The other 4, then 256 colours of 4 bytes, then
    // 344 * 195 = 67080 bytes of rows make 68108.
    EXPECT_EQ(r.Remaining(), 4u + 1024 + stride * 195); // biClrImportant, colours, rows
}

TEST(ResourceTable, TitleStringLeadsBlockOfSixteen)
{
    // Strings are stored sixteen to a block, with blocks numbered from 1: an id of 130 would be
    // slot 2 of block 9.
    Reader r(Data(kString, IDR_MAINFRAME / 16 + 1));
    std::vector<std::u16string> strings;
    for (int i = 0; i < 16; ++i)
    {
        // A length word comes before the characters and no terminator follows them; an unused slot
        // has length 0 and gives an empty string.
        std::u16string s(r.Word(), u'\0');
        for (auto& c : s)
            c = r.Word();
        strings.push_back(s);
    }
    EXPECT_EQ(r.Remaining(), 0u);
    const std::u16string& title = strings[IDR_MAINFRAME % 16];
    EXPECT_EQ(title.substr(0, title.find(u'\n')), u"SplashWnd");
}

TEST(ResourceTable, AcceleratorsEndWithLastFlagOnly)
{
    auto data = Data(kAccel, IDR_MAINFRAME);
    ASSERT_EQ(data.size() % 8, 0u);
    Reader r(data);
    const size_t count = data.size() / 8;
    bool ctrlN = false, shiftF6 = false;
    for (size_t i = 0; i < count; ++i)
    {
        // An entry is four words: flags, key, command and padding. Declarators are initialised
        // from left to right, so the reads keep that order.
        const WORD flags = r.Word(), key = r.Word(), cmd = r.Word();
        EXPECT_EQ(r.Word(), 0u);
        // 0x80 marks the end of the table, so it must be set on the final entry and on none before
        // it.
        EXPECT_EQ((flags & 0x80) != 0, i + 1 == count) << "entry " << i;
        // 0x01 means a virtual key, 0x08 control and 0x04 shift. The flags of Ctrl+N are compared
        // whole, so it matches only when it is not the last entry; Shift+F6 has the end bit masked
        // off and may stand anywhere.
        ctrlN |= flags == (0x01 | 0x08) && key == 'N' && cmd == ID_FILE_NEW;
        shiftF6 |= (flags & 0x7F) == (0x01 | 0x04) && key == 0x75 && cmd == ID_PREV_PANE;
    }
    EXPECT_TRUE(ctrlN);
    EXPECT_TRUE(shiftF6);
}

struct MenuItem
{
    WORD flags;
    // Stays 0 for a popup, which has no id in this format.
    WORD id;
    std::string text;
    std::vector<MenuItem> children;
};

// Reads one level up to and including the item marked 0x80 (MF_END), leaving the reader at the
// next item of the level above. An item with 0x10 (MF_POPUP) has no id word and its children
// follow its text, so the text must be read before the recursive call.
std::vector<MenuItem> ReadMenuLevel(Reader& r)
{
    std::vector<MenuItem> items;
    while (r.Remaining() > 0)
    {
        MenuItem item{r.Word(), 0, {}, {}};
        if (!(item.flags & 0x10))
            item.id = r.Word();
        item.text = r.Text();
        if (item.flags & 0x10)
            item.children = ReadMenuLevel(r);
        const bool last = item.flags & 0x80;
        items.push_back(std::move(item));
        if (last)
            return items;
    }
    ADD_FAILURE() << "menu level without MF_END";
    return items;
}

TEST(ResourceTable, MenuHasFileEditHelpWithStandardCommands)
{
    Reader r(Data(kMenu, IDR_MAINFRAME));
    EXPECT_EQ(r.Word(), 0u); // versionNumber
    EXPECT_EQ(r.Word(), 0u); // offset
    auto bar = ReadMenuLevel(r);
    EXPECT_EQ(r.Remaining(), 0u);
    ASSERT_EQ(bar.size(), 3u);
    EXPECT_EQ(bar[0].text, "&File");
    EXPECT_EQ(bar[1].text, "&Edit");
    EXPECT_EQ(bar[2].text, "&Help");

    std::vector<std::pair<WORD, WORD>> commands; // id, flags without MF_END
    // Flattens the popups in menu order. With MF_END masked off, the last item of a popup, such as
    // ID_APP_EXIT, compares with flags 0.
    for (const auto& popup : bar)
        for (const auto& item : popup.children)
            commands.emplace_back(item.id, item.flags & ~0x80);
    const std::vector<std::pair<WORD, WORD>> expected = {{ID_FILE_NEW, 0},
                                                         {ID_FILE_OPEN, 0},
                                                         {ID_FILE_SAVE, 0},
                                                         {ID_FILE_SAVE_AS, 0},
                                                         {0, 0},
                                                         {ID_FILE_MRU_FILE1, 0x01 /* MF_GRAYED */},
                                                         {0, 0},
                                                         {ID_APP_EXIT, 0},
                                                         {ID_EDIT_UNDO, 0},
                                                         {0, 0},
                                                         {ID_EDIT_CUT, 0},
                                                         {ID_EDIT_COPY, 0},
                                                         {ID_EDIT_PASTE, 0},
                                                         {ID_APP_ABOUT, 0}};
    EXPECT_EQ(commands, expected);
}

TEST(ResourceTable, AboutDialogTemplateParses)
{
    Reader r(Data(kDialog, IDD_ABOUTBOX));
    const DWORD style = r.Dword();
    EXPECT_NE(style & 0x40, 0u);       // DS_SETFONT: a font follows the title
    EXPECT_NE(style & 0x80000000, 0u); // WS_POPUP
    r.Dword();                         // dwExtendedStyle
    const WORD count = r.Word();
    for (int i = 0; i < 4; ++i)
        r.Word(); // x, y, cx, cy
    std::string menu, cls;
    EXPECT_FALSE(r.NameOrOrdinal(&menu).has_value());
    EXPECT_EQ(menu, "");
    EXPECT_FALSE(r.NameOrOrdinal(&cls).has_value());
    EXPECT_EQ(r.Text(), "About SplashWnd");
    EXPECT_GT(r.Word(), 0u); // point size
    EXPECT_FALSE(r.Text().empty());

    int icons = 0, statics = 0, okButtons = 0;
    for (WORD i = 0; i < count; ++i)
    {
        // The texts of the previous item can end on any word, but the next item starts on a DWORD
        // boundary.
        r.AlignDword();
        const DWORD itemStyle = r.Dword();
        EXPECT_EQ(itemStyle & 0x50000000, 0x50000000u); // WS_CHILD | WS_VISIBLE
        r.Dword();
        for (int k = 0; k < 4; ++k)
            r.Word();
        const WORD id = r.Word();
        std::string className, text;
        // The class is an atom here, 0x80 for a button and 0x82 for a static control. An icon is a
        // static of type 3 whose title is the icon's ordinal, so its text stays empty and it
        // cannot count as a label.
        const auto atom = r.NameOrOrdinal(&className);
        const auto ordinal = r.NameOrOrdinal(&text);
        EXPECT_EQ(r.Word(), 0u); // no creation data
        if (atom == 0x82 && (itemStyle & 0x1F) == 0x03 && ordinal == IDR_MAINFRAME)
            ++icons;
        else if (atom == 0x82 && !text.empty())
            ++statics;
        else if (atom == 0x80 && id == 1 && text == "OK")
            ++okButtons;
    }
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(icons, 1);
    EXPECT_EQ(statics, 2);
    EXPECT_EQ(okButtons, 1);
}

TEST(ResourceTable, GroupIconNamesItsImages)
{
    Reader r(Data(kGroupIcon, IDR_MAINFRAME));
    EXPECT_EQ(r.Word(), 0u); // idReserved
    EXPECT_EQ(r.Word(), 1u); // idType: icon
    const WORD count = r.Word();
    ASSERT_GE(count, 1u);
    bool has32 = false;
    for (WORD i = 0; i < count; ++i)
    {
        const BYTE width = static_cast<BYTE>(r.Read(1)), height = static_cast<BYTE>(r.Read(1));
        r.Read(2); // bColorCount, bReserved
        r.Word();  // wPlanes
        const WORD bits = r.Word();
        const DWORD bytes = r.Dword();
        const WORD id = r.Word();
        has32 |= width == 32;
        // The group holds no pixels: each entry names a separate icon resource by id, and the
        // size, dimensions and depth recorded in both places must agree.
        auto image = Data(kIcon, id);
        EXPECT_EQ(image.size(), bytes);
        Reader h(image);
        EXPECT_EQ(h.Dword(), 40u);
        EXPECT_EQ(h.Dword(), width);
        EXPECT_EQ(h.Dword(), 2u * height); // colour rows and mask rows
        EXPECT_EQ(h.Word(), 1u);
        EXPECT_EQ(h.Word(), bits);
    }
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_TRUE(has32);
}

} // namespace
