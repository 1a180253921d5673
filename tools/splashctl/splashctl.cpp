// splashctl: the host product's side of the SplashWnd protocol, as a command-line tool.
// It finds the program's hidden main window by its class and talks to it with the plain
// Win32 calls, so the same source builds for Windows and for the POSIX layer.
#include <windows.h>
#include <tchar.h>

#include "HostMessages.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

enum ExitCode
{
    kExitOk = 0,
    kExitUsage = 1,
    kExitNotRunning = 2,
    kExitTimedOut = 3,
    kExitFailed = 4,
};

constexpr UINT kSendTimeoutMs = 5000;
constexpr DWORD kDefaultWaitMs = 10000;
constexpr DWORD kWaitPollMs = 50;

constexpr char kUsage[] =
    "usage: splashctl <command>\n"
    "  window                  print the splash window's handle (0x0 when none)\n"
    "  frame                   print the handle of the program's main window\n"
    "  keep                    keep the splash up past its timer\n"
    "  close                   close the splash at once\n"
    "  quit                    close the program (posts WM_CLOSE to its main window)\n"
    "  wait [--gone] [--timeout MS]\n"
    "                          wait until the program's main window exists (or is gone);\n"
    "                          default timeout 10000 ms\n"
    "  post <target> <msg> [wParam [lParam]]\n"
    "  send <target> <msg> [wParam [lParam]]\n"
    "                          target: frame, splash or a window handle; msg: a number\n"
    "                          (decimal or 0x hex) or a name such as WM_KEYDOWN\n"
    "exit status: 0 done, 1 usage error, 2 program not running, 3 wait timed out,\n"
    "             4 request failed or the program is not answering\n";

struct MessageName
{
    const char* name;
    UINT value;
};

constexpr MessageName kMessageNames[] = {
    {"WM_KEYDOWN", WM_KEYDOWN},
    {"WM_SYSKEYDOWN", WM_SYSKEYDOWN},
    {"WM_KEYUP", WM_KEYUP},
    {"WM_LBUTTONDOWN", WM_LBUTTONDOWN},
    {"WM_RBUTTONDOWN", WM_RBUTTONDOWN},
    {"WM_MBUTTONDOWN", WM_MBUTTONDOWN},
    {"WM_NCLBUTTONDOWN", WM_NCLBUTTONDOWN},
    {"WM_NCRBUTTONDOWN", WM_NCRBUTTONDOWN},
    {"WM_NCMBUTTONDOWN", WM_NCMBUTTONDOWN},
    {"WM_MOUSEMOVE", WM_MOUSEMOVE},
    {"WM_CLOSE", WM_CLOSE},
    {"WM_SPLASH_CONTROL", WM_SPLASH_CONTROL},
    {"WM_SPLASH_GETWINDOW", WM_SPLASH_GETWINDOW},
};

using Args = std::vector<std::string>;

int Usage(const char* problem)
{
    std::fprintf(stderr, "splashctl: %s\n%s", problem, kUsage);
    return kExitUsage;
}

// Decimal or 0x-prefixed hexadecimal, optionally negative (for lParam).
std::optional<unsigned long long> ParseNumber(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? 0 - value : value;
}

std::optional<UINT> ParseMessage(const std::string& text)
{
    for (const MessageName& m : kMessageNames)
        if (text == m.name)
            return m.value;
    const auto value = ParseNumber(text);
    if (!value || *value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<UINT>(*value);
}

enum class Presence
{
    Found,
    Absent,
    NotAnswering, // a program exists but did not answer the look-up in time
};

Presence FindFrame(HWND* frame)
{
    SetLastError(ERROR_SUCCESS);
    *frame = FindWindowW(szMainWndClass, nullptr);
    if (*frame)
        return Presence::Found;
    return GetLastError() == ERROR_TIMEOUT ? Presence::NotAnswering : Presence::Absent;
}

// The frame, or the exit code saying why there is none.
int RequireFrame(HWND* frame)
{
    switch (FindFrame(frame))
    {
    case Presence::Found:
        return kExitOk;
    case Presence::NotAnswering:
        std::fprintf(stderr, "splashctl: the SplashWnd program is not answering\n");
        return kExitFailed;
    case Presence::Absent:
        break;
    }
    std::fprintf(stderr, "splashctl: no SplashWnd program is running\n");
    return kExitNotRunning;
}

std::optional<LRESULT> Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &result))
    {
        const DWORD error = GetLastError();
        if (error == ERROR_TIMEOUT)
            std::fprintf(stderr, "splashctl: the window is not answering (error %lu)\n",
                         static_cast<unsigned long>(error));
        else
            std::fprintf(stderr, "splashctl: the message was not answered (error %lu)\n",
                         static_cast<unsigned long>(error));
        return std::nullopt;
    }
    return static_cast<LRESULT>(result);
}

void PrintValue(ULONG_PTR value)
{
    std::printf("0x%llx\n", static_cast<unsigned long long>(value));
}

int SendToFrame(UINT msg, WPARAM wParam)
{
    HWND frame = nullptr;
    if (const int rc = RequireFrame(&frame); rc != kExitOk)
        return rc;
    return Send(frame, msg, wParam, 0) ? kExitOk : kExitFailed;
}

int CmdWindow(const Args& args)
{
    if (!args.empty())
        return Usage("'window' takes no arguments");
    HWND frame = nullptr;
    if (const int rc = RequireFrame(&frame); rc != kExitOk)
        return rc;
    const auto splash = Send(frame, WM_SPLASH_GETWINDOW, 0, 0);
    if (!splash)
        return kExitFailed;
    PrintValue(static_cast<ULONG_PTR>(*splash));
    return kExitOk;
}

int CmdFrame(const Args& args)
{
    if (!args.empty())
        return Usage("'frame' takes no arguments");
    HWND frame = nullptr;
    if (const int rc = RequireFrame(&frame); rc != kExitOk)
        return rc;
    PrintValue(reinterpret_cast<ULONG_PTR>(frame));
    return kExitOk;
}

int CmdKeep(const Args& args)
{
    return args.empty() ? SendToFrame(WM_SPLASH_CONTROL, 0) : Usage("'keep' takes no arguments");
}

int CmdClose(const Args& args)
{
    return args.empty() ? SendToFrame(WM_SPLASH_CONTROL, 1) : Usage("'close' takes no arguments");
}

int CmdQuit(const Args& args)
{
    if (!args.empty())
        return Usage("'quit' takes no arguments");
    HWND frame = nullptr;
    if (const int rc = RequireFrame(&frame); rc != kExitOk)
        return rc;
    // Posted: the frame's close handler waits 500 ms while it takes the splash down.
    if (!PostMessageW(frame, WM_CLOSE, 0, 0))
    {
        std::fprintf(stderr, "splashctl: WM_CLOSE could not be posted (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return kExitFailed;
    }
    return kExitOk;
}

int CmdWait(const Args& args)
{
    bool gone = false;
    DWORD timeout = kDefaultWaitMs;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--gone")
            gone = true;
        else if (args[i] == "--timeout" && i + 1 < args.size())
        {
            const auto ms = ParseNumber(args[++i]);
            if (!ms || *ms > 0x7FFFFFFFull)
                return Usage("--timeout wants a number of milliseconds");
            timeout = static_cast<DWORD>(*ms);
        }
        else
            return Usage("'wait' takes [--gone] [--timeout MS]");
    }
    const DWORD start = GetTickCount();
    for (;;)
    {
        HWND frame = nullptr;
        // A program that does not answer still exists: it is neither found nor gone.
        const Presence presence = FindFrame(&frame);
        if (presence != Presence::NotAnswering && (presence == Presence::Found) != gone)
            return kExitOk;
        if (GetTickCount() - start >= timeout)
            break;
        Sleep(kWaitPollMs);
    }
    std::fprintf(stderr, "splashctl: timed out waiting for the program %s\n",
                 gone ? "to end" : "to start");
    return kExitTimedOut;
}

// "frame", "splash" or a handle value.
int ResolveTarget(const std::string& text, HWND* target)
{
    if (text == "frame" || text == "splash")
    {
        HWND frame = nullptr;
        if (const int rc = RequireFrame(&frame); rc != kExitOk)
            return rc;
        if (text == "frame")
        {
            *target = frame;
            return kExitOk;
        }
        const auto splash = Send(frame, WM_SPLASH_GETWINDOW, 0, 0);
        if (!splash)
            return kExitFailed;
        if (*splash == 0)
        {
            std::fprintf(stderr, "splashctl: the program has no splash window\n");
            return kExitFailed;
        }
        *target = reinterpret_cast<HWND>(*splash);
        return kExitOk;
    }
    const auto value = ParseNumber(text);
    if (!value)
        return Usage("target must be frame, splash or a window handle");
    *target = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(*value));
    return kExitOk;
}

int CmdMessage(const Args& args, bool post)
{
    if (args.size() < 2 || args.size() > 4)
        return Usage(post ? "usage: post <target> <msg> [wParam [lParam]]"
                          : "usage: send <target> <msg> [wParam [lParam]]");
    const auto msg = ParseMessage(args[1]);
    const auto wParam = args.size() > 2 ? ParseNumber(args[2]) : 0ull;
    const auto lParam = args.size() > 3 ? ParseNumber(args[3]) : 0ull;
    if (!msg)
        return Usage("msg must be a number or a known message name");
    if (!wParam || !lParam)
        return Usage("wParam and lParam must be numbers");
    HWND target = nullptr;
    if (const int rc = ResolveTarget(args[0], &target); rc != kExitOk)
        return rc;
    if (post)
    {
        if (PostMessageW(target, *msg, static_cast<WPARAM>(*wParam), static_cast<LPARAM>(*lParam)))
            return kExitOk;
        std::fprintf(stderr, "splashctl: the message could not be posted (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return kExitFailed;
    }
    const auto result =
        Send(target, *msg, static_cast<WPARAM>(*wParam), static_cast<LPARAM>(*lParam));
    if (!result)
        return kExitFailed;
    PrintValue(static_cast<ULONG_PTR>(*result));
    return kExitOk;
}

int Run(const Args& argv)
{
    if (argv.empty())
        return Usage("no command given");
    const std::string& command = argv[0];
    const Args args(argv.begin() + 1, argv.end());
    if (command == "--help" || command == "-h" || command == "help")
    {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (command == "window")
        return CmdWindow(args);
    if (command == "frame")
        return CmdFrame(args);
    if (command == "keep")
        return CmdKeep(args);
    if (command == "close")
        return CmdClose(args);
    if (command == "quit")
        return CmdQuit(args);
    if (command == "wait")
        return CmdWait(args);
    if (command == "post")
        return CmdMessage(args, true);
    if (command == "send")
        return CmdMessage(args, false);
    return Usage(("unknown command '" + command + "'").c_str());
}

} // namespace

// The arguments are ASCII; MinGW's -municode entry point hands them over as UTF-16.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    Args args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i], argv[i] + wcslen(argv[i]));
    return Run(args);
}
#else
int main(int argc, char** argv)
{
    return Run(Args(argv + 1, argv + argc));
}
#endif
