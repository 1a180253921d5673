// Test interface of the display (never used by the program): choose the headless screen,
// inject synthetic input, and read back what the display knows.
#pragma once

#include "windows.h"

namespace posixtest
{

// Replaces the display with a new headless screen. Reset user32 first: windows shown on the
// old screen are forgotten.
void UseHeadlessDisplay(int width = 1024, int height = 768, int bitsPerPixel = 32);

// Switches to a headless screen of that size and depth, made on the first call for it and
// kept from then on: switching back and forth allocates nothing (the fuzz targets switch
// depths from input to input, and an input that allocates more than it frees is taken for a
// leak). A kept screen keeps its state, such as its system palette, while another is in use.
void UseKeptHeadlessDisplay(int width, int height, int bitsPerPixel);

// Drops the display; the next use chooses again from SPLASHWND_DISPLAY.
void ForgetDisplay();

const char* DisplayName();

// Synthetic input for the headless display; false when another backend runs. It wakes a
// GetMessageW blocked in its wait.
bool InjectKey(UINT virtualKey, bool down, bool altDown = false);
bool InjectButton(POINT screen, int button, bool down); // 1 left, 2 middle, 3 right
bool InjectMotion(POINT screen);

struct DisplayedWindow
{
    bool shown = false;
    RECT rect{};
    bool topMost = false;
    int stackIndex = -1; // 0: frontmost
};

DisplayedWindow GetDisplayedWindow(HWND hwnd);

COLORREF GetScreenPixel(int x, int y);
int GetScreenBitsPerPixel();
int GetPresentCount();

} // namespace posixtest
