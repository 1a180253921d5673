// The hidden main frame: carries the program's life and answers the host's messages.
#pragma once

#include "afxwin.h"

class CMainFrame : public CFrameWnd
{
public:
    CMainFrame();
    ~CMainFrame() override;

    static CRuntimeClass classCMainFrame;
    CRuntimeClass* GetRuntimeClass() const override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    BOOL m_bCloseOnTimer; // the splash window's timer may dismiss it

protected:
    const AFX_MSGMAP* GetMessageMap() const override;
    static const AFX_MSGMAP* GetThisMessageMap();

    LRESULT OnSplashControl(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetSplashWindow(WPARAM wParam, LPARAM lParam);
    void OnPaletteChanged(CWnd* pFocusWnd);
    BOOL OnQueryNewPalette();
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnClose();
};
