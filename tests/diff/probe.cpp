// diffprobe: runs one set of Win32 calls and prints what they returned and produced, one line
// per case, so that the POSIX layer and another Win32 implementation can be compared.
//   diffprobe dib | stretch | profile DIRECTORY
// DIRECTORY ends in the platform's path separator; the profile cases write their files there.
#include "probe.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using WString = std::basic_string<WCHAR>;

int Usage()
{
    std::fprintf(stderr, "usage: diffprobe dib | stretch | profile DIRECTORY\n");
    return 1;
}

int Run(const std::vector<WString>& args)
{
    if (args.empty())
        return Usage();
    const WString& set = args[0];
    if (set == TEXT("dib") && args.size() == 1)
        return probe::cases::Dib();
    if (set == TEXT("stretch") && args.size() == 1)
        return probe::cases::Stretch();
    if (set == TEXT("profile") && args.size() == 2)
        return probe::cases::Profile(args[1]);
    return Usage();
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    std::vector<WString> args(argv + 1, argv + argc);
    return Run(args);
}
#else
int main(int argc, char** argv)
{
    // Arguments are UTF-8 on POSIX; the layer's own conversion makes them UTF-16.
    std::vector<WString> args;
    for (int i = 1; i < argc; ++i)
    {
        const int length = MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, nullptr, 0);
        WString arg(length > 0 ? length - 1 : 0, 0);
        if (length > 1)
            MultiByteToWideChar(CP_UTF8, 0, argv[i], -1, arg.data(), length);
        args.push_back(std::move(arg));
    }
    return Run(args);
}
#endif
