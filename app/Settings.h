// Where the program finds its settings: "Program Settings.ini" beside the executable.
#pragma once

#include "afx.h"

// The executable's folder, ending in its separator; the whole module path when it has none.
CString GetModuleFolder();

// The settings file's full path.
CString GetSettingsFilePath();

inline constexpr LPCTSTR szSettingsSection = _T("OEM");
