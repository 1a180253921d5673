// Resource identifiers of SplashWnd.
#pragma once

#define IDD_ABOUTBOX 100
#define IDB_SPLASH 102
#define IDR_MAINFRAME 128
