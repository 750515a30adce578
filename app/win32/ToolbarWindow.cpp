#include "app/win32/ToolbarWindow.h"

#include <commctrl.h>

#include <cstring>
#include <exception>
#include <string>

#include "app/HelpCommands.h"
#include "app/MenuCommands.h"
#include "app/frmMain.h"
#include "output/CutOutput.h"
#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/win32/Text.h"
#include "settings/ModuleIni.h"
#include "platform/win32/Win32Platform.h"
#include "resources/ResourceIds.h"

namespace vantrel::win32 {

namespace {

const wchar_t kWindowClass[] = L"VantrelToolbar";
const wchar_t kOwnerClass[] = L"VantrelToolbarOwner";

// Client area of the design, in twips.
constexpr int kClientWidthTwips = 915;
constexpr int kClientHeightTwips = 660;

// A fixed dialog frame whose title bar carries only the close button.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

// Control ids of the pictures (their WM_APP reports carry them).
constexpr int kImage2Id = 102;
constexpr int kImage4Id = 104;
constexpr int kImage7Id = 107;

struct ControlLayout {
    ToolbarControl control;
    int id;
    int left, top, width, height;  // twips, within the client area
    bool shown;
    const char* tooltip;           // UTF-8, nullptr for none
};

const ControlLayout kControls[] = {
    {ToolbarControl::Image2, kImage2Id, 20, 120, 480, 480, true, "切割/轮廓输出（请先选择输出对象）"},
    {ToolbarControl::Image4, kImage4Id, 480, 165, 360, 360, true, "帮助"},
    {ToolbarControl::Image7, kImage7Id, 0, 68, 2115, 525, false, nullptr},
};

// Nothing may cross the window procedure into the system's code, where it
// would vanish. A failure that a command passes on (a tutorial program that
// is missing) is told once; anything else is a fault of the program, which
// then ends at once and says so rather than run on in an unknown state.
template <class Handler>
void RunHandler(Handler&& handler) {
    try {
        handler();
    } catch (const ProgramError& failure) {
        ReportCommandFailure(failure.number, failure.description);
    } catch (const std::exception& fault) {
        FatalAppExitW(0, ToWide(std::string(kAppTitle) + ": " + fault.what()).c_str());
    }
}

MouseButton ButtonOf(LPARAM code) {
    if (code == 1) return MouseButton::Right;
    if (code == 2) return MouseButton::Middle;
    return MouseButton::Left;
}

void OnPictureMouseDown(WPARAM id, LPARAM button) {
    if (id == kImage4Id) RunHandler([button] { ShowHelpMenu(ButtonOf(button)); });
}

void OnPictureClick(WPARAM id) {
    if (id == kImage2Id) RunHandler([] { RunCutOutput(); });
}

void OnMenuCommand(int id) {
    const MenuEntry* entry = FindMenuCommand(id);
    if (entry && entry->click) RunHandler(entry->click);
}

// The close never cancels: the unload runs, then the window goes.
void OnClose(HWND hwnd) {
    RunHandler([] { UnloadToolbarWindow(); });
    DestroyWindow(hwnd);
}

// The popup of a menu with its shown entries only; hidden entries stay
// defined in the menu table and reachable by their command ids.
HMENU BuildPopup(const char* parent) {
    HMENU menu = CreatePopupMenu();
    for (size_t i = 0; i < kMenuEntryCount; ++i) {
        const MenuEntry& entry = kMenuEntries[i];
        if (!entry.parent || std::strcmp(entry.parent, parent) != 0 || !entry.shown) continue;
        const std::wstring caption = ToWide(entry.caption);
        if (entry.click) {
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry.id), caption.c_str());
        } else {
            AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(BuildPopup(entry.name)),
                        caption.c_str());
        }
    }
    return menu;
}

}  // namespace

ToolbarWindow::ToolbarWindow() : instance_(GetModuleHandleW(nullptr)) {
    HDC screen = GetDC(nullptr);
    if (screen) {
        dpiX_ = GetDeviceCaps(screen, LOGPIXELSX);
        dpiY_ = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
}

ToolbarWindow::~ToolbarWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    if (owner_) DestroyWindow(owner_);
    if (helpMenu_) DestroyMenu(helpMenu_);
    if (cutoutMenu_) DestroyMenu(cutoutMenu_);
    for (Picture& p : pictures_) {
        if (p.icon) DestroyIcon(p.icon);
        if (p.bitmap) DeleteObject(p.bitmap);
    }
    if (programIcon_) DestroyIcon(programIcon_);
}

int ToolbarWindow::PixelsX(int twips) const { return MulDiv(twips, dpiX_, 1440); }
int ToolbarWindow::PixelsY(int twips) const { return MulDiv(twips, dpiY_, 1440); }

HWND ToolbarWindow::Control(ToolbarControl control) const {
    return images_[static_cast<int>(control)];
}

void ToolbarWindow::Create() {
    programIcon_ = static_cast<HICON>(
        LoadImageW(instance_, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));

    WNDCLASSW owner = {};
    owner.lpfnWndProc = DefWindowProcW;
    owner.hInstance = instance_;
    owner.lpszClassName = kOwnerClass;
    RegisterClassW(&owner);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance_;
    wc.hIcon = programIcon_;  // the design icon; the load removes it
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNHIGHLIGHT + 1);
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
    RegisterPictureClass(instance_);

    // An owned window gets no taskbar entry and keeps a normal title bar
    // with its close button.
    owner_ = CreateWindowExW(0, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             instance_, nullptr);
    RECT outer = {0, 0, PixelsX(kClientWidthTwips), PixelsY(kClientHeightTwips)};
    AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
    hwnd_ = CreateWindowExW(kExStyle, kWindowClass, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            outer.right - outer.left, outer.bottom - outer.top, owner_, nullptr,
                            instance_, this);
    // Message boxes and shell windows belong to the toolbar, so that they
    // come up above it although it stays on top.
    if (auto* platform = dynamic_cast<Win32Platform*>(&Sys())) platform->SetOwnerWindow(hwnd_);
    CreateControls();
    CreateMenus();
}

void ToolbarWindow::CreateControls() {
    pictures_[0].icon = static_cast<HICON>(
        LoadImageW(instance_, MAKEINTRESOURCEW(IDI_CUT_BUTTON), IMAGE_ICON, 32, 32, 0));
    pictures_[1].icon = static_cast<HICON>(
        LoadImageW(instance_, MAKEINTRESOURCEW(IDI_HELP_BUTTON), IMAGE_ICON, 24, 24, 0));
    pictures_[2].bitmap = static_cast<HBITMAP>(
        LoadImageW(instance_, MAKEINTRESOURCEW(IDB_BUSY_BANNER), IMAGE_BITMAP, 0, 0, 0));
    for (const ControlLayout& c : kControls) {
        const int i = static_cast<int>(c.control);
        // Sizes convert on their own, so a picture keeps its size wherever
        // it stands.
        const int left = PixelsX(c.left), top = PixelsY(c.top);
        RECT bounds = {left, top, left + PixelsX(c.width), top + PixelsY(c.height)};
        images_[i] = CreatePicture(hwnd_, c.id, bounds, &pictures_[i], c.shown);
    }
}

void ToolbarWindow::CreateTooltips() {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               instance_, nullptr);
    for (const ControlLayout& c : kControls) {
        if (!c.tooltip) continue;
        std::wstring text = ToWide(c.tooltip);
        TOOLINFOW info = {};
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = hwnd_;
        info.uId = reinterpret_cast<UINT_PTR>(Control(c.control));
        info.lpszText = &text[0];  // copied by the tooltip control
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

void ToolbarWindow::CreateMenus() {
    // Neither menu goes into a menu bar: Help is only ever a popup, and
    // Cutout is defined but never shown.
    helpMenu_ = BuildPopup("Help");
    cutoutMenu_ = BuildPopup("Cutout");
}

void ToolbarWindow::ShowModal() {
    Create();
    if (!hwnd_) return;
    RunHandler([] { LoadToolbarWindow(); });
    // The tooltips come after the load: an owned popup that already exists
    // makes Wine place the window behind it instead of making it topmost.
    CreateTooltips();
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    MSG msg;
    while (!closed_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LRESULT CALLBACK ToolbarWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ToolbarWindow* self = nullptr;
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<ToolbarWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
    } else {
        self = reinterpret_cast<ToolbarWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT ToolbarWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kPictureMouseDown:
            OnPictureMouseDown(wParam, lParam);
            return 0;
        case kPictureClick:
            OnPictureClick(wParam);
            return 0;
        case WM_COMMAND:
            OnMenuCommand(LOWORD(wParam));
            return 0;
        case WM_CLOSE:
            OnClose(hwnd_);
            return 0;
        case WM_DESTROY:
            closed_ = true;
            return 0;
        case WM_NCDESTROY: {
            HWND gone = hwnd_;
            hwnd_ = nullptr;
            return DefWindowProcW(gone, message, wParam, lParam);
        }
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void ToolbarWindow::ClearIcon() {
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, 0);
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, 0);
    SetClassLongPtrW(hwnd_, GCLP_HICON, 0);
    SetClassLongPtrW(hwnd_, GCLP_HICONSM, 0);
}

void ToolbarWindow::MakeTopmost() {
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void ToolbarWindow::SetLeftTwips(int left) {
    RECT r;
    GetWindowRect(hwnd_, &r);
    SetWindowPos(hwnd_, nullptr, PixelsX(left), r.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ToolbarWindow::SetTopTwips(int top) {
    RECT r;
    GetWindowRect(hwnd_, &r);
    SetWindowPos(hwnd_, nullptr, r.left, PixelsY(top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ToolbarWindow::SetOuterWidthTwips(int width) {
    RECT r;
    GetWindowRect(hwnd_, &r);
    SetWindowPos(hwnd_, nullptr, 0, 0, PixelsX(width), r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow(hwnd_);
}

void ToolbarWindow::SetVisible(ToolbarControl control, bool visible) {
    ShowWindow(Control(control), visible ? SW_SHOWNA : SW_HIDE);
    // The looks change while a command keeps the thread busy; draw now.
    UpdateWindow(hwnd_);
}

void ToolbarWindow::SetEnabled(ToolbarControl control, bool enabled) {
    EnableWindow(Control(control), enabled ? TRUE : FALSE);
}

void ToolbarWindow::SetBorder(ToolbarControl control, bool fixedSingle) {
    SetPictureBorder(Control(control), fixedSingle);
    UpdateWindow(hwnd_);
}

void ToolbarWindow::PopupHelpMenu() {
    POINT at;
    GetCursorPos(&at);
    // Without the foreground the popup would not close on a click elsewhere.
    SetForegroundWindow(hwnd_);
    TrackPopupMenu(helpMenu_, 0, at.x, at.y, 0, hwnd_, nullptr);
}

void ToolbarWindow::Unload() { SendMessageW(hwnd_, WM_CLOSE, 0, 0); }

}  // namespace vantrel::win32
