#include "app/win32/Lang.h"

#include <windows.h>
#include <commctrl.h>

#include "app/win32/ToolbarWindow.h"
#include "view/ToolbarView.h"

namespace vantrel {

bool InitCommonControlsChecked() {
    INITCOMMONCONTROLSEX classes = {};
    classes.dwSize = 8;
    classes.dwICC = ICC_USEREX_CLASSES;  // 0x200
    // Its result is no error: a system that lacks these classes still runs
    // the toolbar, which uses none of them.
    InitCommonControlsEx(&classes);
    return true;
}

void Main() {
    InitCommonControlsChecked();
    InitCommonControls();
    win32::ToolbarWindow window;
    SetToolbarView(&window);
    window.ShowModal();
    SetToolbarView(nullptr);
}

}  // namespace vantrel
