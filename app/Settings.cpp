/*
 * Builds the settings path from the executable's own location, so the current directory plays no
 * part.
 */
#include "Settings.h"

#include <tchar.h>
#include <windows.h>

namespace
{

// One less than MAX_PATH, so the zeroed buffer keeps its last terminator.
constexpr DWORD nModulePathLimit = 259;
constexpr LPCTSTR szSettingsFileName = _T("Program Settings.ini");

} // namespace

CString GetModuleFolder()
{
    TCHAR szPath[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, szPath, nModulePathLimit);
    if (TCHAR* pSeparator = _tcsrchr(szPath, chAfxPathSeparator))
        pSeparator[1] = _T('\0');
    return CString(szPath);
}

CString GetSettingsFilePath()
{
    return GetModuleFolder() + szSettingsFileName;
}
