/* A host product's start-up, reduced to what concerns the splash: start SplashWnd from this
 * program's own folder, wait for it, keep the splash up while "loading", then close it and
 * reap the process. Each step's status goes to standard output. Several hosts may do this
 * side by side: each talks to the program it started alone.
 *
 *   host [LOAD_MS [PROGRAM]]     LOAD_MS default 2000; PROGRAM default: the program beside
 *                                this executable */
#include <splashwnd/host.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
extern char** environ;
#endif

enum
{
    START_TIMEOUT_MS = 30000,
    END_TIMEOUT_MS = 10000,
    PATH_CHARS = 4096
};

static int Report(const char* step, SplashHostStatus status)
{
    printf("host: %s: %s\n", step, SplashHostStatusText(status));
    fflush(stdout);
    return status == SPLASH_HOST_DONE;
}

#ifdef _WIN32

typedef PROCESS_INFORMATION Program;

static uint32_t ProcessId(const Program* program)
{
    return (uint32_t)program->dwProcessId;
}

static void SleepMs(unsigned ms)
{
    Sleep(ms);
}

/* The program's path: PROGRAM as given, or SplashWnd.exe in this executable's folder. */
static int ProgramPath(const char* given, wchar_t* path, DWORD size)
{
    if (given)
        return MultiByteToWideChar(CP_UTF8, 0, given, -1, path, (int)size) > 0;
    const DWORD n = GetModuleFileNameW(NULL, path, size);
    if (n == 0 || n >= size)
        return 0;
    wchar_t* slash = wcsrchr(path, L'\\');
    const wchar_t name[] = L"SplashWnd.exe";
    const size_t folder = slash ? (size_t)(slash - path + 1) : 0;
    if (folder + wcslen(name) >= size)
        return 0;
    wcscpy(path + folder, name);
    return 1;
}

static int StartProgram(const char* given, Program* program)
{
    wchar_t path[PATH_CHARS];
    if (!ProgramPath(given, path, PATH_CHARS))
        return 0;
    /* The program reads its settings beside itself and takes no arguments. */
    wchar_t commandLine[PATH_CHARS + 2];
    swprintf(commandLine, PATH_CHARS + 2, L"\"%ls\"", path);
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    memset(program, 0, sizeof *program);
    if (!CreateProcessW(path, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, program))
        return 0;
    CloseHandle(program->hThread);
    printf("host: started %ls (process %lu)\n", path, (unsigned long)program->dwProcessId);
    return 1;
}

/* The program's exit code once it has ended within timeoutMs, else -1 (it is then ended). */
static int ReapProgram(Program* program, unsigned timeoutMs)
{
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(program->hProcess, timeoutMs) != WAIT_OBJECT_0)
    {
        TerminateProcess(program->hProcess, 1);
        WaitForSingleObject(program->hProcess, INFINITE);
        code = (DWORD)-1;
    }
    else if (!GetExitCodeProcess(program->hProcess, &code))
        code = (DWORD)-1;
    CloseHandle(program->hProcess);
    return (int)code;
}

#else

typedef pid_t Program;

static uint32_t ProcessId(const Program* program)
{
    return (uint32_t)*program;
}

static void SleepMs(unsigned ms)
{
    struct timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0)
    {
    }
}

static int ProgramPath(const char* given, char* path, size_t size)
{
    if (given)
        return snprintf(path, size, "%s", given) < (int)size;
    const ssize_t n = readlink("/proc/self/exe", path, size - 1);
    if (n <= 0)
        return 0;
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    const size_t folder = slash ? (size_t)(slash - path + 1) : 0;
    return (size_t)snprintf(path + folder, size - folder, "splashwnd") < size - folder;
}

static int StartProgram(const char* given, Program* program)
{
    char path[PATH_CHARS];
    if (!ProgramPath(given, path, sizeof path))
        return 0;
    char* argv[] = {path, NULL};
    if (posix_spawn(program, path, NULL, NULL, argv, environ) != 0)
        return 0;
    printf("host: started %s (process %ld)\n", path, (long)*program);
    return 1;
}

static int ReapProgram(Program* program, unsigned timeoutMs)
{
    int status = 0;
    for (unsigned waited = 0;; waited += 10)
    {
        const pid_t done = waitpid(*program, &status, WNOHANG);
        if (done == *program)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        if (waited >= timeoutMs)
            break;
        SleepMs(10);
    }
    kill(*program, SIGKILL);
    waitpid(*program, &status, 0);
    return -1;
}

#endif

int main(int argc, char** argv)
{
    const unsigned loadMs = argc > 1 ? (unsigned)strtoul(argv[1], NULL, 10) : 2000u;
    Program program;
    if (!StartProgram(argc > 2 ? argv[2] : NULL, &program))
    {
        printf("host: the program could not be started\n");
        return 1;
    }

    int ok = 1;
    SplashHostWindow frame = NULL;
    /* The program of the process we started, not another product's splash. */
    if (Report("find", SplashHostFindProcess(ProcessId(&program), START_TIMEOUT_MS, &frame)))
    {
        /* First keep it, so that its own display time cannot take it away while we load. */
        ok &= Report("keep", SplashHostKeep(frame, 0));
        SplashHostWindow splash = NULL;
        ok &= Report("splash window", SplashHostGetSplash(frame, 0, &splash));
        printf("host: loading for %u ms\n", loadMs);
        SleepMs(loadMs);
        ok &= Report("splash window after loading", SplashHostGetSplash(frame, 0, &splash));
        printf("host: splash %s after loading\n", splash ? "shown" : "gone");
        ok &= splash != NULL;
        ok &= Report("close", SplashHostClose(frame, 0));
        ok &= Report("wait gone", SplashHostWaitGone(frame, END_TIMEOUT_MS));
    }
    else
        ok = 0;

    const int code = ReapProgram(&program, END_TIMEOUT_MS);
    printf("host: program ended with %d\n", code);
    return ok && code == 0 ? 0 : 1;
}
