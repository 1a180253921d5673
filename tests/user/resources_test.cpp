// Resources: raw access, strings, menus, accelerators, icons and cursors.
#include "user_fixture.h"

#include <cstring>

using namespace usertest;

namespace
{

// Loads strings, menus, accelerators, icons and cursors and checks the results, the error codes
// and how many objects stay alive. The expected ids, sizes and texts match the table built in
// test_resources.cpp, so the two must change together. A load finds an entry by type and id and
// then decodes its bytes, and a missing or truncated entry must give null or zero. Menus and
// accelerator tables end with their window or an explicit destroy, while a loaded icon is shared.
class Resources : public UserTest
{
};

TEST_F(Resources, RawResourcesAndTheirErrors)
{
    HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(5), RT_RCDATA);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, info), 3u);
    const void* data = LockResource(LoadResource(nullptr, info));
    ASSERT_NE(data, nullptr);
    // The data has no terminator, so it is compared by length and not as a string.
    EXPECT_EQ(std::memcmp(data, "abc", 3), 0);
    // The text "#5" is another way to write the integer id 5, so it finds the same entry.
    EXPECT_EQ(FindResourceW(nullptr, u"#5", RT_RCDATA), info);

    SetLastError(0);
    // The two errors tell apart a type that exists but lacks this id, as here, and a type with no
    // entries, as with RT_DIALOG below.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(6), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(5), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(LockResource(nullptr), nullptr);
}

TEST_F(Resources, LoadStringCopiesTruncatesOrPointsIntoTheTable)
{
    // The buffer size counts the terminator, the result does not.
    struct Case
    {
        UINT id;
        int buffer;
        int result;
        std::u16string text;
    };
    // Strings are stored in blocks of 16, so id 1 is in block 1 and id 128 is the first of block
    // 128 / 16 + 1 = 9. A buffer of 3 has room for two characters and the terminator, giving He.
    // Id 7 is an empty slot and id 40 falls in a block that is not there; both give 0 and an empty
    // text.
    const Case cases[] = {
        {1, 32, 5, u"Hello"}, {1, 6, 5, u"Hello"},
        {1, 3, 2, u"He"},     {1, 1, 0, u""},
        {3, 32, 3, u"A\nB"},  {2, 32, 0, u""},
        {0, 32, 0, u""},      {7, 32, 0, u""},
        {40, 32, 0, u""},     {128, 64, 20, u"SplashWnd\n\nSplashWnd"},
    };
    for (const Case& c : cases)
    {
        WCHAR buf[64];
        // Filled beforehand so that an empty text can only come from a terminator the call wrote.
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(LoadStringW(nullptr, c.id, buf, c.buffer), c.result) << c.id;
        EXPECT_EQ(std::u16string(buf), c.text) << c.id;
    }
    const WCHAR* direct = nullptr;
    // With size 0 the argument receives a pointer into the resource instead of characters. The
    // stored text has no terminator, so the returned length must bound it.
    EXPECT_EQ(LoadStringW(nullptr, 1, reinterpret_cast<LPWSTR>(&direct), 0), 5);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(std::u16string(direct, 5), u"Hello");
}

TEST_F(Resources, MenusKeepTheirPopupsAndIds)
{
    HMENU menu = LoadMenuW(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCEW(128));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    // An item that opens a popup has no command id and reports -1 instead.
    EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1));
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), 100u);
    EXPECT_EQ(GetMenuItemID(file, 1), 0u); // separator
    EXPECT_EQ(GetMenuItemID(file, 2), 101u);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 1), 0), 102u);
    EXPECT_EQ(GetSubMenu(menu, 2), nullptr);
    // The bar and its two popups count as three menus.
    EXPECT_EQ(posixtest::GetUserCounts().menus, 3u);

    // A top-level window owns its menu and destroys it.
    HWND frame = CreateWindowExW(0, kClass, u"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, menu,
                                 nullptr, nullptr);
    EXPECT_EQ(GetMenu(frame), menu);
    DestroyWindow(frame);
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(posixtest::GetUserCounts().menus, 0u);
    EXPECT_EQ(GetMenuItemCount(menu), -1);

    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(2)), nullptr); // truncated template
    // A load that fails part of the way must not leave the menus it had begun.
    EXPECT_EQ(posixtest::GetUserCounts().menus, 0u);
}

TEST_F(Resources, AcceleratorsSendCommands)
{
    HWND hwnd = Popup(0, 0, 10, 10);
    HACCEL accel = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(128));
    ASSERT_NE(accel, nullptr);
    MSG f1{hwnd, WM_KEYDOWN, VK_F1, 1, 0, {}};
    // The command is sent and not posted, so it is in the log as soon as the call returns.
    EXPECT_EQ(TranslateAcceleratorW(hwnd, accel, &f1), 1);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back().msg, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(LOWORD(Log().back().wParam), 102);
    MSG n{hwnd, WM_KEYDOWN, 'N', 1, 0, {}}; // needs Ctrl
    EXPECT_EQ(TranslateAcceleratorW(hwnd, accel, &n), 0);
    MSG up{hwnd, WM_KEYUP, VK_F1, 1, 0, {}};
    EXPECT_EQ(TranslateAcceleratorW(hwnd, accel, &up), 0);
    EXPECT_TRUE(DestroyAcceleratorTable(accel));
    // The first destroy ends the handle: a second one fails, and the F1 press that matched before
    // now matches nothing.
    EXPECT_FALSE(DestroyAcceleratorTable(accel));
    EXPECT_EQ(TranslateAcceleratorW(hwnd, accel, &f1), 0);
}

TEST_F(Resources, IconsAndCursors)
{
    // Must not be null, because a null instance asks for the system's own icons and cursors.
    HINSTANCE self = reinterpret_cast<HINSTANCE>(1);
    HICON icon = LoadIconW(self, MAKEINTRESOURCEW(128));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconW(self, MAKEINTRESOURCEW(128)), icon);    // shared
    EXPECT_EQ(LoadIconW(self, MAKEINTRESOURCEW(129)), nullptr); // its images are missing
    EXPECT_EQ(LoadIconW(self, MAKEINTRESOURCEW(300)), nullptr);
    EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_NE(arrow, nullptr);
    EXPECT_NE(arrow, LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(5)), nullptr);
    // Only icon 128 counts, and only once although it was loaded twice. The system images and the
    // failed loads add nothing.
    EXPECT_EQ(posixtest::GetUserCounts().icons, 1u);
}

} // namespace
