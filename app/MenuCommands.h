// The toolbar's two menus, `Help` and `Cutout`, with every entry, its
// caption and the procedure its Click runs. The window builds its popup from
// the shown entries only; a hidden entry exists (its command id reaches its
// procedure through WM_COMMAND) but is never displayed.
//
// Command ids (WM_COMMAND wParam), stable for scripts that post them:
//   2001 TraceContour   2002 AddMark   2003 Cut   2004 Contour
//   2005 Improve        2006 ProblemHelp
//   2101 CutPolt        2102 Contourout
// Submenus and top-level menus carry id 0.
#pragma once

#include <cstddef>

namespace vantrel {

enum MenuCommandId : int {
    kCmdTraceContour = 2001,
    kCmdAddMark = 2002,
    kCmdCut = 2003,
    kCmdContour = 2004,
    kCmdImprove = 2005,
    kCmdProblemHelp = 2006,
    kCmdCutPolt = 2101,
    kCmdContourout = 2102,
};

struct MenuEntry {
    int id;              // 0 for a menu or submenu
    const char* name;    // the entry's design name
    const char* parent;  // nullptr for a top-level menu
    const char* caption; // UTF-8
    bool shown;          // false: defined but never displayed
    void (*click)();     // nullptr for a menu or submenu
};

// Every entry, parents before their children, in menu order.
extern const MenuEntry kMenuEntries[];
extern const size_t kMenuEntryCount;

// The entry with this command id, or nullptr.
const MenuEntry* FindMenuCommand(int id);

}  // namespace vantrel
