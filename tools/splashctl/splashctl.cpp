// splashctl: the host product's side of the SplashWnd protocol, as a command-line tool on the
// host library.
#include "splashwnd_version.h"
#include <splashwnd/host.h>

#ifndef _WIN32
#include "host/client.h"
#endif

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

enum ExitCode
{
    // These values are spelled out in kUsage as well; change both together.
    kExitOk = 0,
    kExitUsage = 1,
    kExitNotRunning = 2,
    kExitTimedOut = 3,
    kExitFailed = 4,
};

constexpr unsigned kSendTimeoutMs = 5000;
// The usage text repeats this number for --timeout.
constexpr unsigned kDefaultWaitMs = 10000;

constexpr char kUsage[] =
    "usage: splashctl [--pid PID] <command>\n"
    "  --pid PID               talk to the program in process PID alone (default: the\n"
    "                          first program found)\n"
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
    unsigned value;
};

// Win32's values, which are the same on every target.
constexpr MessageName kMessageNames[] = {
    {"WM_KEYDOWN", 0x0100},
    {"WM_SYSKEYDOWN", 0x0104},
    {"WM_KEYUP", 0x0101},
    {"WM_LBUTTONDOWN", 0x0201},
    {"WM_RBUTTONDOWN", 0x0204},
    {"WM_MBUTTONDOWN", 0x0207},
    {"WM_NCLBUTTONDOWN", 0x00A1},
    {"WM_NCRBUTTONDOWN", 0x00A4},
    {"WM_NCMBUTTONDOWN", 0x00A7},
    {"WM_MOUSEMOVE", 0x0200},
    {"WM_CLOSE", 0x0010},
    {"WM_SPLASH_CONTROL", WM_SPLASH_CONTROL},
    {"WM_SPLASH_GETWINDOW", WM_SPLASH_GETWINDOW},
};

using Args = std::vector<std::string>;

// The process given with --pid, whose program alone the commands talk to.
std::optional<std::uint32_t> s_processId;

// Commands that look for a program through here honour --pid. WaitGone tests s_processId itself,
// because it must tell "that process has no frame" from "no process was named".
SplashHostStatus Find(unsigned timeoutMs, SplashHostWindow* frame)
{
    return s_processId ? SplashHostFindProcess(*s_processId, timeoutMs, frame)
                       : SplashHostFind(timeoutMs, frame);
}

// kExitOk when programs can be reached at all; otherwise says why (on POSIX the endpoint
// folder, which a wrong mode or owner makes unusable) and gives the exit code.
int CheckReach()
{
#ifndef _WIN32
    if (const auto problem = posix::host::client::DirectoryProblem())
    {
        std::fprintf(stderr, "splashctl: cannot reach the program: %s\n", problem->c_str());
        return kExitFailed;
    }
#endif
    return kExitOk;
}

constexpr char kNotAnswering[] = "splashctl: the SplashWnd program is not answering\n";

int Usage(const char* problem)
{
    // Returns the exit code so that a command can report the problem and leave in one statement.
    // The text goes to stderr, unlike the help command's, which goes to stdout.
    std::fprintf(stderr, "splashctl: %s\n%s", problem, kUsage);
    return kExitUsage;
}

// Decimal or 0x-prefixed hexadecimal, optionally negative (for lParam).
std::optional<unsigned long long> ParseNumber(std::string_view text)
{
    // The sign is taken off here because from_chars accepts no minus for an unsigned type. A
    // second one, as in "--1", therefore fails to parse.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    int base = 10;
    // from_chars does not accept a 0x prefix, so it is removed first. A bare "0x" is too short for
    // this branch; it is read as decimal, stops at the "x" and is rejected.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed: "12ab" stops early and fails, as does a number too large
    // for 64 bits.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // Negation wraps modulo 2^64: "-1" gives 0xFFFFFFFFFFFFFFFF, which becomes -1 again when
    // CmdMessage casts it to a signed lParam.
    return negative ? 0 - value : value;
}

std::optional<unsigned> ParseMessage(const std::string& text)
{
    // Names match exactly, including case; anything else must parse as a number.
    for (const MessageName& m : kMessageNames)
        if (text == m.name)
            return m.value;
    const auto value = ParseNumber(text);
    // This limit also turns away negative input, since ParseNumber returns "-1" as 2^64 - 1.
    if (!value || *value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<unsigned>(*value);
}

// The frame, or the exit code saying why there is none.
int RequireFrame(SplashHostWindow* frame)
{
    // Checked ahead of the search so that an unusable endpoint folder is reported with its cause.
    if (const int rc = CheckReach(); rc != kExitOk)
        return rc;
    switch (Find(0, frame))
    {
    case SPLASH_HOST_DONE:
        return kExitOk;
    // Leaves the switch for the "not running" message and exit code 2, which scripts can tell from
    // the 4 of a program that is there but silent.
    case SPLASH_HOST_NO_PROGRAM:
        break;
    case SPLASH_HOST_TIMED_OUT:
    case SPLASH_HOST_FAILED:
        std::fputs(kNotAnswering, stderr);
        return kExitFailed;
    }
    std::fprintf(stderr, "splashctl: no SplashWnd program is running\n");
    return kExitNotRunning;
}

// The exit code of a request's status, with its message.
int RequestResult(SplashHostStatus status, const char* failure)
{
    // Any status other than done ends in exit code 4, a timeout included: code 3 is kept for the
    // wait command. The failure text is used just for statuses that are not a timeout.
    if (status == SPLASH_HOST_DONE)
        return kExitOk;
    if (status == SPLASH_HOST_TIMED_OUT)
        std::fprintf(stderr, "splashctl: the window is not answering\n");
    else
        std::fprintf(stderr, "splashctl: %s\n", failure);
    return kExitFailed;
}

// What a failed request's status means: the library does not tell these apart.
constexpr char kNotAnswered[] =
    "the message was not answered: the window is gone, its program ended, or the message "
    "carries pointers";

void PrintValue(std::uintptr_t value)
{
    // The cast makes the argument match %llx whatever the width of a pointer on the target. Zero
    // prints as 0x0, the form the usage text promises for no splash.
    std::printf("0x%llx\n", static_cast<unsigned long long>(value));
}

void PrintWindow(SplashHostWindow window)
{
    PrintValue(reinterpret_cast<std::uintptr_t>(window));
}

// keep and close: WM_SPLASH_CONTROL to the frame.
template <typename Request> int FrameRequest(const Args& args, const char* name, Request request)
{
    // Arguments are checked before the program is looked up, so a mistyped command gives exit code
    // 1 whether or not a program is running.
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
    // kExitOk does not imply a window: *splash may be null. CmdWindow prints that as 0x0, while
    // ResolveTarget treats it as a failure.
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
    // Exit code 0 says that WM_CLOSE was posted, not that the program has ended. A script that
    // needs the end follows up with "wait --gone".
    return RequestResult(SplashHostQuit(frame), "WM_CLOSE could not be posted");
}

// A program that does not answer still exists: it is not gone.
int WaitGone(unsigned timeout)
{
    // Stays null when no --pid was given, and the wait below then names no particular frame. With
    // --pid it is filled in first, so that the wait is tied to that process's window.
    SplashHostWindow frame = nullptr;
    if (s_processId)
    {
        // That process's frame, if it has one; without a frame its program is gone.
        switch (SplashHostFindProcess(*s_processId, 0, &frame))
        {
        case SPLASH_HOST_DONE:
            break;
        // Nothing is left to wait for, so this is success here, where RequireFrame reports the
        // same status as an error.
        case SPLASH_HOST_NO_PROGRAM:
            return kExitOk;
        case SPLASH_HOST_TIMED_OUT:
        case SPLASH_HOST_FAILED:
            std::fputs(kNotAnswering, stderr);
            return kExitFailed;
        }
    }
    switch (SplashHostWaitGone(frame, timeout))
    {
    case SPLASH_HOST_DONE:
        return kExitOk;
    // The one outcome that gives exit code 3; the lookup above reports its own timeout as "not
    // answering", with code 4.
    case SPLASH_HOST_TIMED_OUT:
        break;
    case SPLASH_HOST_NO_PROGRAM:
    case SPLASH_HOST_FAILED:
        std::fprintf(stderr, "splashctl: the request failed\n");
        return kExitFailed;
    }
    std::fprintf(stderr, "splashctl: timed out waiting for the program to end\n");
    return kExitTimedOut;
}

int CmdWait(const Args& args)
{
    bool gone = false;
    unsigned timeout = kDefaultWaitMs;
    // Options may come in either order, and a repeated --timeout overrides the earlier one. A
    // --timeout that ends the list has no value and falls through to the usage error.
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--gone")
            gone = true;
        else if (args[i] == "--timeout" && i + 1 < args.size())
        {
            // The increment consumes the value, so the loop does not read it as an option.
            const auto ms = ParseNumber(args[++i]);
            // The largest wait is 2147483647 ms. A negative number has wrapped to a huge one in
            // ParseNumber and is refused here too.
            if (!ms || *ms > 0x7FFFFFFFull)
                return Usage("--timeout wants a number of milliseconds");
            timeout = static_cast<unsigned>(*ms);
        }
        else
            return Usage("'wait' takes [--gone] [--timeout MS]");
    }
    // Neither WaitGone nor Find checks this, so it has to happen before both.
    if (const int rc = CheckReach(); rc != kExitOk)
        return rc;
    if (gone)
        return WaitGone(timeout);
    SplashHostWindow frame = nullptr;
    switch (Find(timeout, &frame))
    {
    case SPLASH_HOST_DONE:
        return kExitOk;
    case SPLASH_HOST_FAILED:
        // Found there, but silent: it is running, not about to start.
        std::fputs(kNotAnswering, stderr);
        return kExitFailed;
    // Both statuses mean that no program turned up within the timeout, so they share exit code 3.
    case SPLASH_HOST_NO_PROGRAM:
    case SPLASH_HOST_TIMED_OUT:
        break;
    }
    std::fprintf(stderr, "splashctl: timed out waiting for the program to start\n");
    return kExitTimedOut;
}

// "frame", "splash" or a handle value.
int ResolveTarget(const std::string& text, SplashHostWindow* target)
{
    // RequireFrame prints its own message and picks the exit code; the caller just passes it on.
    if (text == "frame")
        return RequireFrame(target);
    if (text == "splash")
    {
        if (const int rc = AskSplash(target); rc != kExitOk)
            return rc;
        // The request itself succeeded, but a null handle must not go further as a target.
        if (!*target)
        {
            std::fprintf(stderr, "splashctl: the program has no splash window\n");
            return kExitFailed;
        }
        return kExitOk;
    }
    // Accepts the 0x form that the window and frame commands print, so their output can be passed
    // back as a target.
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
    // Counts the target and message, which are required, plus up to two optional parameters.
    if (args.size() < 2 || args.size() > 4)
        return Usage(post ? "usage: post <target> <msg> [wParam [lParam]]"
                          : "usage: send <target> <msg> [wParam [lParam]]");
    const auto msg = ParseMessage(args[1]);
    // An omitted parameter becomes 0, while one that does not parse becomes an empty optional. The
    // check below can thus tell "post frame WM_CLOSE" from "post frame WM_CLOSE abc".
    const auto wParam = args.size() > 2 ? ParseNumber(args[2]) : 0ull;
    const auto lParam = args.size() > 3 ? ParseNumber(args[3]) : 0ull;
    if (!msg)
        return Usage("msg must be a number or a known message name");
    if (!wParam || !lParam)
        return Usage("wParam and lParam must be numbers");
    // A numeric target never passes through RequireFrame, so reachability is checked here for all
    // targets. The numbers have been validated by now, so bad input is reported without contacting
    // the program.
    if (const int rc = CheckReach(); rc != kExitOk)
        return rc;
    SplashHostWindow target = nullptr;
    if (const int rc = ResolveTarget(args[0], &target); rc != kExitOk)
        return rc;
    // On a 32-bit target these casts keep the low 32 bits of the parsed value.
    const auto w = static_cast<std::uintptr_t>(*wParam);
    const auto l = static_cast<std::intptr_t>(*lParam);
    // Posting has no answer to print, so its status alone decides the exit code.
    if (post)
        return RequestResult(
            SplashHostPost(target, *msg, w, l),
            "the message could not be posted: the window is gone, or the message carries pointers");
    std::intptr_t result = 0;
    if (const int rc = RequestResult(SplashHostSend(target, *msg, w, l, kSendTimeoutMs, &result),
                                     kNotAnswered);
        rc != kExitOk)
        return rc;
    // The answer is shown as unsigned hexadecimal: -1 prints as 0xffffffffffffffff in a 64-bit
    // build. It goes to stdout, apart from the error messages on stderr.
    PrintValue(static_cast<std::uintptr_t>(result));
    return kExitOk;
}

// --pid PID before the command; false when its value is not a process id.
bool TakeProcessOption(Args& argv)
{
    // The option is recognised just in first place; after the command it is handed to that command
    // as an ordinary argument.
    if (argv.empty() || argv[0] != "--pid")
        return true;
    const auto pid = argv.size() > 1 ? ParseNumber(argv[1]) : std::nullopt;
    // Process id 0 is refused, and so is a negative number, which has wrapped past the upper
    // limit.
    if (!pid || *pid == 0 || *pid > 0x7FFFFFFFull)
        return false;
    s_processId = static_cast<std::uint32_t>(*pid);
    // Removing both words leaves the command at argv[0], where Run expects it. There are at least
    // two, since a missing value has already returned false.
    argv.erase(argv.begin(), argv.begin() + 2);
    return true;
}

int Run(Args argv)
{
    // Must come before any command runs, because Find and WaitGone read the process id it stores.
    if (!TakeProcessOption(argv))
        return Usage("--pid wants a process id");
    if (argv.empty())
        return Usage("no command given");
    // A reference into argv, which must therefore stay unmodified from here on; args is a separate
    // copy.
    const std::string& command = argv[0];
    const Args args(argv.begin() + 1, argv.end());
    // Help and version are answered before any lookup, so they work with no program running.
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
    // Skips the program's own name. Each UTF-16 unit is narrowed to one char, which keeps the text
    // intact for ASCII alone.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i], argv[i] + wcslen(argv[i]));
    return Run(args);
}
#else
int main(int argc, char** argv)
{
    // Starts past the program's own name, so Run sees the same list on both platforms.
    return Run(Args(argv + 1, argv + argc));
}
#endif
