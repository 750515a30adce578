// What the toolbar window's procedures do to the window itself, as a seam:
// the Win32 window (app/win32) implements it for the real program, and a
// recorder implements it for the native tests and standin-run.
//
// Sizes and positions are in twips (1/1440 inch); the implementation converts
// through the screen's real DPI.
#pragma once

#include <string>

namespace vantrel {

enum class ToolbarControl { Image2, Image4, Image7 };

class ToolbarView {
public:
    virtual ~ToolbarView() = default;
    virtual void ClearIcon() = 0;
    virtual void MakeTopmost() = 0;                  // SetWindowPos(HWND_TOPMOST, ...)
    virtual void SetLeftTwips(int left) = 0;         // outer top-left, screen coordinates
    virtual void SetTopTwips(int top) = 0;
    virtual void SetOuterWidthTwips(int width) = 0;  // the height is never changed
    virtual void SetVisible(ToolbarControl control, bool visible) = 0;
    virtual void SetEnabled(ToolbarControl control, bool enabled) = 0;
    virtual void SetBorder(ToolbarControl control, bool fixedSingle) = 0;
    // Pops up the menu `Help` at the mouse pointer and returns when it has
    // closed (the chosen item's handler runs through the window's command).
    virtual void PopupHelpMenu() = 0;
    // Unloads the window: runs UnloadToolbarWindow and ends the modal loop.
    virtual void Unload() = 0;
};

// The window every procedure acts on. Set before the load runs; the caller
// keeps ownership.
ToolbarView& Toolbar();
void SetToolbarView(ToolbarView* view);

// The window's two looks: busy (the banner in place of the buttons, while a
// command works) and normal.
void BeforeSend();
void AfterSend();

}  // namespace vantrel
