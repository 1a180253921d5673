// user32's test interface: counts and reset.
#include "test_user.h"

#include "internal.h"
#include "objects.h"

namespace posixtest
{

using namespace posix::user;

UserCounts GetUserCounts()
{
    State& s = GetState();
    // The last count adds both message queues together.
    return UserCounts{
        s.windows.size(), s.classes.size(),      s.timers.size(), s.hooks.size(),
        Menus().size(),   Accelerators().size(), Icons().size(),  s.posted.size() + s.input.size()};
}

void ResetUser()
{
    State& s = GetState();
    // Hooks go first, so none is installed while the windows are torn down.
    s.hooks.clear();
    while (!s.topLevel.empty())
    {
        // The front is read afresh each round, because destroying one window may remove others.
        // Dropping a front that stays keeps the loop from running forever.
        HWND h = s.topLevel.front();
        DestroyWindow(h);
        if (!s.topLevel.empty() && s.topLevel.front() == h)
            s.topLevel.erase(s.topLevel.begin()); // a window that refused to die
    }
    // Windows go before classes because each holds a plain pointer to its class.
    s.windows.clear();
    s.classes.clear();
    s.timers.clear();
    s.posted.clear();
    s.input.clear();
    s.quitPending = false;
    Menus().clear();
    Accelerators().clear();
    Icons().clear();
    s.active = s.focus = nullptr;
    for (BYTE& k : s.keys)
        k = 0;
}

} // namespace posixtest
