// The application object: start-up, the loaded splash image, shutdown.
#pragma once

#include "afxwin.h"

class CSplashApp : public CWinApp
{
public:
    CSplashApp();

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;

    // Start-up: reads the picture named in the settings file into the loaded splash image.
    void LoadSplashPicture(const CString& strSettingsPath);

    BOOL m_bInitialized;     // the main window class is registered
    HBITMAP m_hSplashBitmap; // device bitmap of the configured picture, or null
    RGBQUAD m_colorTable[256];
    BITMAPINFO m_bmi;     // header of the configured picture
    CPalette* m_pPalette; // palette of m_colorTable, owned here, or null
};

extern CSplashApp theApp;
