// The toolbar window frmMain: a small always-on-top window with a fixed
// dialog frame, only a close button, no caption text and no taskbar entry
// (it is owned by a hidden window), holding the picture controls Image2,
// Image4 and Image7 (control ids 102, 104, 107) and the popup menus Help and
// Cutout (command ids in app/MenuCommands.h).
#pragma once

#include <windows.h>

#include "app/win32/PictureControl.h"
#include "view/ToolbarView.h"

namespace vantrel::win32 {

class ToolbarWindow : public ToolbarView {
public:
    ToolbarWindow();
    ~ToolbarWindow() override;
    ToolbarWindow(const ToolbarWindow&) = delete;
    ToolbarWindow& operator=(const ToolbarWindow&) = delete;

    // Creates the window, runs its load, shows it and returns when it has
    // been closed.
    void ShowModal();

    void ClearIcon() override;
    void MakeTopmost() override;
    void SetLeftTwips(int left) override;
    void SetTopTwips(int top) override;
    void SetOuterWidthTwips(int width) override;
    void SetVisible(ToolbarControl control, bool visible) override;
    void SetEnabled(ToolbarControl control, bool enabled) override;
    void SetBorder(ToolbarControl control, bool fixedSingle) override;
    void PopupHelpMenu() override;
    void Unload() override;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Create();
    void CreateControls();
    void CreateTooltips();
    void CreateMenus();
    HWND Control(ToolbarControl control) const;
    int PixelsX(int twips) const;
    int PixelsY(int twips) const;

    HINSTANCE instance_;
    HWND owner_ = nullptr;
    HWND hwnd_ = nullptr;
    HWND tooltip_ = nullptr;
    HWND images_[3] = {};
    Picture pictures_[3];
    HICON programIcon_ = nullptr;
    HMENU helpMenu_ = nullptr;
    HMENU cutoutMenu_ = nullptr;
    int dpiX_ = 96;
    int dpiY_ = 96;
    bool closed_ = false;
};

}  // namespace vantrel::win32
