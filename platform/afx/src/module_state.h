// The framework's process-wide state: the application object, the handle maps and the
// temporary wrappers handed out by the FromHandle functions. Internal to the framework.
#pragma once

#include "afxwin.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

namespace afx::detail
{

struct ModuleState
{
    ModuleState() = default;
    ModuleState(const ModuleState&) = delete;
    ModuleState& operator=(const ModuleState&) = delete;
    ~ModuleState();

    CWinApp* pApp = nullptr;
    HINSTANCE hInstance = nullptr;

    // Windows attached to their objects for good (CreateEx, Attach).
    std::unordered_map<HWND, CWnd*> permanentWnds;

    // Wrappers for handles nobody attached; they own nothing and live until the next idle time.
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporaryWnds;
    std::unordered_map<HDC, std::unique_ptr<CDC>> temporaryDCs;
    std::map<std::pair<HGDIOBJ, const CRuntimeClass*>, std::unique_ptr<CGdiObject>>
        temporaryGdiObjects;

    // Names handed out by AfxRegisterWndClass, keyed by their attributes; they stay valid for
    // the life of the process.
    std::map<CString::StringType, CString> generatedClassNames;
};

ModuleState& State();

// Frees the temporary wrappers without touching the handles they wrap.
void FreeTemporaryObjects();

// The id of a resource as the resource functions take it.
inline LPCTSTR ResourceId(UINT nID)
{
    return reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(nID)));
}

} // namespace afx::detail
