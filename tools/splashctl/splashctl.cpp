// splashctl: the host product's side of the SplashWnd protocol, as a command-line tool on the
// host library. The Win32 header gives it the names of the messages it accepts.
#include "splashwnd_version.h"
#include <splashwnd/host.h>

#include <windows.h>

#include <charconv>
#include <cstdint>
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

constexpr unsigned kSendTimeoutMs = 5000;
constexpr unsigned kDefaultWaitMs = 10000;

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

// The frame, or the exit code saying why there is none.
int RequireFrame(SplashHostWindow* frame)
{
    switch (SplashHostFind(0, frame))
    {
    case SPLASH_HOST_DONE:
        return kExitOk;
    case SPLASH_HOST_NO_PROGRAM:
        break;
    case SPLASH_HOST_TIMED_OUT:
    case SPLASH_HOST_FAILED:
        std::fprintf(stderr, "splashctl: the SplashWnd program is not answering\n");
        return kExitFailed;
    }
    std::fprintf(stderr, "splashctl: no SplashWnd program is running\n");
    return kExitNotRunning;
}

// The exit code of a request's status, with its message.
int RequestResult(SplashHostStatus status, const char* failure)
{
    if (status == SPLASH_HOST_DONE)
        return kExitOk;
    const auto error = static_cast<unsigned long>(GetLastError());
    if (status == SPLASH_HOST_TIMED_OUT)
        std::fprintf(stderr, "splashctl: the window is not answering (error %lu)\n", error);
    else
        std::fprintf(stderr, "splashctl: %s (error %lu)\n", failure, error);
    return kExitFailed;
}

constexpr char kNotAnswered[] = "the message was not answered";

void PrintValue(std::uintptr_t value)
{
    std::printf("0x%llx\n", static_cast<unsigned long long>(value));
}

void PrintWindow(SplashHostWindow window)
{
    PrintValue(reinterpret_cast<std::uintptr_t>(window));
}

// keep and close: WM_SPLASH_CONTROL to the frame.
template <typename Request> int FrameRequest(const Args& args, const char* name, Request request)
{
    if (!args.empty())
        return Usage((std::string("'") + name + "' takes no arguments").c_str());
    SplashHostWindow frame = nullptr;
    if (const int rc = RequireFrame(&frame); rc != kExitOk)
        return rc;
    return RequestResult(request(frame, kSendTimeoutMs), kNotAnswered);
}

// The splash window as the frame reports it (null when none), or the exit code of the failure.
int AskSplash(SplashHostWindow* splash)
{
    SplashHostWindow frame = nullptr;
    if (const int rc = RequireFrame(&frame); rc != kExitOk)
        return rc;
    return RequestResult(SplashHostGetSplash(frame, kSendTimeoutMs, splash), kNotAnswered);
}

int CmdWindow(const Args& args)
{
    if (!args.empty())
        return Usage("'window' takes no arguments");
    SplashHostWindow splash = nullptr;
    if (const int rc = AskSplash(&splash); rc != kExitOk)
        return rc;
    PrintWindow(splash);
    return kExitOk;
}

int CmdFrame(const Args& args)
{
    if (!args.empty())
        return Usage("'frame' takes no arguments");
    SplashHostWindow frame = nullptr;
    if (const int rc = RequireFrame(&frame); rc != kExitOk)
        return rc;
    PrintWindow(frame);
    return kExitOk;
}

int CmdKeep(const Args& args)
{
    return FrameRequest(args, "keep", SplashHostKeep);
}

int CmdClose(const Args& args)
{
    return FrameRequest(args, "close", SplashHostClose);
}

int CmdQuit(const Args& args)
{
    if (!args.empty())
        return Usage("'quit' takes no arguments");
    SplashHostWindow frame = nullptr;
    if (const int rc = RequireFrame(&frame); rc != kExitOk)
        return rc;
    return RequestResult(SplashHostQuit(frame), "WM_CLOSE could not be posted");
}

int CmdWait(const Args& args)
{
    bool gone = false;
    unsigned timeout = kDefaultWaitMs;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--gone")
            gone = true;
        else if (args[i] == "--timeout" && i + 1 < args.size())
        {
            const auto ms = ParseNumber(args[++i]);
            if (!ms || *ms > 0x7FFFFFFFull)
                return Usage("--timeout wants a number of milliseconds");
            timeout = static_cast<unsigned>(*ms);
        }
        else
            return Usage("'wait' takes [--gone] [--timeout MS]");
    }
    // A program that does not answer still exists: it is neither found nor gone.
    SplashHostWindow frame = nullptr;
    const SplashHostStatus status =
        gone ? SplashHostWaitGone(nullptr, timeout) : SplashHostFind(timeout, &frame);
    if (status == SPLASH_HOST_DONE)
        return kExitOk;
    std::fprintf(stderr, "splashctl: timed out waiting for the program %s\n",
                 gone ? "to end" : "to start");
    return kExitTimedOut;
}

// "frame", "splash" or a handle value.
int ResolveTarget(const std::string& text, SplashHostWindow* target)
{
    if (text == "frame")
        return RequireFrame(target);
    if (text == "splash")
    {
        if (const int rc = AskSplash(target); rc != kExitOk)
            return rc;
        if (!*target)
        {
            std::fprintf(stderr, "splashctl: the program has no splash window\n");
            return kExitFailed;
        }
        return kExitOk;
    }
    const auto value = ParseNumber(text);
    if (!value)
        return Usage("target must be frame, splash or a window handle");
    // The library reads a null window as "the frame"; as a handle, 0 names no window.
    if (*value == 0)
    {
        std::fprintf(stderr, "splashctl: 0x0 is not a window\n");
        return kExitFailed;
    }
    *target = reinterpret_cast<SplashHostWindow>(static_cast<std::uintptr_t>(*value));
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
    SplashHostWindow target = nullptr;
    if (const int rc = ResolveTarget(args[0], &target); rc != kExitOk)
        return rc;
    const auto w = static_cast<std::uintptr_t>(*wParam);
    const auto l = static_cast<std::intptr_t>(*lParam);
    if (post)
        return RequestResult(SplashHostPost(target, *msg, w, l), "the message could not be posted");
    std::intptr_t result = 0;
    if (const int rc = RequestResult(SplashHostSend(target, *msg, w, l, kSendTimeoutMs, &result),
                                     kNotAnswered);
        rc != kExitOk)
        return rc;
    PrintValue(static_cast<std::uintptr_t>(result));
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
    if (command == "--version")
    {
        std::printf("splashctl %s\n", kSplashWndVersion);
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
