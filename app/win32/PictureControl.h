// A picture control of the toolbar: a child window that shows one icon or
// bitmap at its own size, may carry a single fixed border, and reports mouse
// presses and clicks to its parent window:
//   kPictureMouseDown  wParam = control id, lParam = 0 left, 1 right, 2 middle
//   kPictureClick      wParam = control id (left press and release inside)
// A disabled control receives no mouse input and so reports nothing.
#pragma once

#include <windows.h>

namespace vantrel::win32 {

constexpr UINT kPictureMouseDown = WM_APP + 1;
constexpr UINT kPictureClick = WM_APP + 2;

// What a control shows; owned by the caller and kept alive as long as the
// control. The picture handles are owned by the caller too.
struct Picture {
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
    bool leftPressed = false;
};

// Registers the window class once per process.
void RegisterPictureClass(HINSTANCE instance);

// Creates a hidden or shown picture control; the picture is drawn stretched
// to the control's client area.
HWND CreatePicture(HWND parent, int id, RECT bounds, Picture* picture, bool shown);

// Gives the control a single fixed border, or removes it; the size stays.
void SetPictureBorder(HWND control, bool fixedSingle);

}  // namespace vantrel::win32
