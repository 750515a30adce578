/*
 * Implements the toolbar's picture controls as a window class. Each window finds its Picture
 * through the window's user data, stored at WM_NCCREATE from the pointer that CreatePicture
 * passes. Painting stretches the icon, or failing that the bitmap, to the client area. Each mouse
 * press is forwarded to the parent, and a left press also takes the capture so that its release
 * can be judged as a click. RegisterPictureClass must run before CreatePicture.
 */
#include "app/win32/PictureControl.h"

#include <windowsx.h>

namespace vantrel::win32 {

namespace {

const wchar_t kClassName[] = L"VantrelPicture";

// Null until WM_NCCREATE has stored the pointer.
Picture* PictureOf(HWND hwnd) {
    return reinterpret_cast<Picture*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void Paint(HWND hwnd, const Picture& picture) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // The icon wins when both are set; with neither, only the class brush erased by BeginPaint
    // shows.
    if (picture.icon) {
        DrawIconEx(dc, 0, 0, picture.icon, client.right, client.bottom, 0, nullptr, DI_NORMAL);
    } else if (picture.bitmap) {
        BITMAP info;
        GetObjectW(picture.bitmap, sizeof info, &info);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, picture.bitmap);
        // Stretches the whole bitmap onto the client area: a 16 by 16 bitmap in a 32 by 32 control
        // is drawn at twice its size.
        StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, info.bmWidth,
                   info.bmHeight, SRCCOPY);
        // The old object goes back into the memory context before it is deleted, so the picture's
        // bitmap is not left selected there.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(hwnd, &ps);
}

void Report(HWND hwnd, UINT message, LPARAM button) {
    SendMessageW(GetParent(hwnd), message, GetDlgCtrlID(hwnd), button);
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Picture* picture = PictureOf(hwnd);
    // Messages that arrive before WM_NCCREATE find no Picture yet and get default handling.
    if (!picture && message != WM_NCCREATE) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        case WM_PAINT:
            Paint(hwnd, *picture);
            return 0;
        case WM_LBUTTONDOWN:
            picture->leftPressed = true;
            // Held until the release, wherever it happens: a release that
            // another window took would leave the press standing, and a
            // later release over the control would click it.
            SetCapture(hwnd);
            Report(hwnd, kPictureMouseDown, 0);
            return 0;
        case WM_RBUTTONDOWN:
            Report(hwnd, kPictureMouseDown, 1);
            return 0;
        case WM_MBUTTONDOWN:
            Report(hwnd, kPictureMouseDown, 2);
            return 0;
        case WM_LBUTTONUP: {
            // The flag is read and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED
            // and would otherwise clear it first.
            const bool pressed = picture->leftPressed;
            picture->leftPressed = false;
            if (GetCapture() == hwnd) ReleaseCapture();
            // Under capture the release comes here from anywhere; only one
            // inside the control is a click.
            const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT client;
            GetClientRect(hwnd, &client);
            if (pressed && PtInRect(&client, at)) Report(hwnd, kPictureClick, 0);
            return 0;
        }
        // Losing the capture cancels a pending left press, so no click follows.
        case WM_CAPTURECHANGED:
        case WM_MOUSELEAVE:
            picture->leftPressed = false;
            return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterPictureClass(HINSTANCE instance) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PictureProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // System colour brushes are given as the colour index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNHIGHLIGHT + 1);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
}

HWND CreatePicture(HWND parent, int id, RECT bounds, Picture* picture, bool shown) {
    DWORD style = WS_CHILD | (shown ? WS_VISIBLE : 0);
    HWND hwnd = CreateWindowExW(0, kClassName, L"", style, bounds.left, bounds.top,
                                bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleW(nullptr), picture);
    return hwnd;
}

void SetPictureBorder(HWND control, bool fixedSingle) {
    LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    // The window size stays the same, so the border takes room from the client area and the
    // picture shrinks with it; SWP_FRAMECHANGED makes the system recompute the frame.
    style = fixedSingle ? (style | WS_BORDER) : (style & ~static_cast<LONG_PTR>(WS_BORDER));
    SetWindowLongPtrW(control, GWL_STYLE, style);
    SetWindowPos(control, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(control, nullptr, TRUE);
}

}  // namespace vantrel::win32
