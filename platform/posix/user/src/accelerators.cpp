// Accelerator tables from RT_ACCELERATOR resources and TranslateAcceleratorW.
#include "internal.h"
#include "objects.h"

#include "kernel/resources.h"

namespace posix::user
{

// Loads accelerator tables and turns matching key messages into WM_COMMAND. LoadAcceleratorsW
// decodes a resource into a table kept in the handle table returned here. TranslateAcceleratorW
// looks that table up by handle and tests its entries in order, so the first match wins. A handle
// stays usable until DestroyAcceleratorTable removes it.
HandleTable<HACCEL, AcceleratorTable>& Accelerators()
{
    static HandleTable<HACCEL, AcceleratorTable> table(0x4143); // "AC"
    return table;
}

} // namespace posix::user

using namespace posix::user;

namespace
{

constexpr WORD kAcceleratorType = 9;
constexpr std::size_t kEntrySize = 8;
constexpr WORD kLastEntry = 0x80;

bool Down(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

// An FVIRTKEY entry matches key-down messages and needs the exact modifier state: Ctrl+S does not
// match while Shift is also held. Other entries match character messages, where only Alt is
// compared, through WM_SYSCHAR.
bool Matches(const ACCEL& a, const MSG& msg)
{
    const bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool character = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    if (a.fVirt & FVIRTKEY)
    {
        if (!keyDown || a.key != msg.wParam)
            return false;
        // Bit 29 of a keystroke's lParam is the context code, set when Alt was down as the message
        // was made.
        const bool alt = (msg.lParam & (1 << 29)) != 0 || Down(VK_MENU);
        return ((a.fVirt & FSHIFT) != 0) == Down(VK_SHIFT) &&
               ((a.fVirt & FCONTROL) != 0) == Down(VK_CONTROL) && ((a.fVirt & FALT) != 0) == alt;
    }
    if (!character || a.key != msg.wParam)
        return false;
    return ((a.fVirt & FALT) != 0) == (msg.message == WM_SYSCHAR);
}

} // namespace

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE, LPCWSTR lpTableName)
{
    const posix::res::Resource* r = FindResourceOrFail(kAcceleratorType, lpTableName);
    if (r == nullptr)
        return nullptr;
    auto table = std::make_unique<AcceleratorTable>();
    std::span<const BYTE> d = r->data;
    bool ended = false;
    // Entries are read as little-endian words until one carries the end flag. Flags 0x89 give
    // fVirt 0x09 (FCONTROL and FVIRTKEY) and end the table. A trailing piece shorter than 8 bytes
    // is not read.
    for (std::size_t at = 0; at + kEntrySize <= d.size() && !ended; at += kEntrySize)
    {
        WORD flags = static_cast<WORD>(d[at] | (d[at + 1] << 8));
        WORD key = static_cast<WORD>(d[at + 2] | (d[at + 3] << 8));
        WORD cmd = static_cast<WORD>(d[at + 4] | (d[at + 5] << 8));
        table->entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x7F), key, cmd});
        ended = (flags & kLastEntry) != 0;
    }
    // Data that runs out before an end flag, empty data included, is rejected as a whole.
    if (!ended)
    {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return Accelerators().Add(std::move(table));
}

int WINAPI TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg)
{
    AcceleratorTable* table = Accelerators().Get(hAccTable);
    if (table == nullptr)
    {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    if (lpMsg == nullptr || FindOrFail(hWnd) == nullptr)
        return 0;
    for (const ACCEL& a : table->entries)
    {
        if (Matches(a, *lpMsg))
        {
            // The high word 1 marks the command as coming from an accelerator. The handler may
            // destroy the table, so nothing of it is touched after this call.
            SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel)
{
    if (!Accelerators().Remove(hAccel))
    {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return FALSE;
    }
    return TRUE;
}
