// The help button's menu and the help commands. None of them checks that its
// target exists: an open of a missing page is the shell's business, and a
// start of a missing program throws FileError to the caller (the window's
// command edge).
#include "app/HelpCommands.h"

#include "app/HelpTargets.h"
#include "platform/Platform.h"
#include "view/ToolbarView.h"

namespace vantrel {

namespace {

// The program goes as its own argument, never inside a command line, so a
// folder with blanks cannot make the system run some other program.
void StartFromAppFolder(const char* program) {
    Sys().StartProgram(Sys().AppFolder() + "\\" + program, "", ShowMode::NormalFocus);
}

void OpenFromAppFolder(const char* document) {
    // The shell's result is not examined: a missing page gives the shell's
    // own message, or none.
    Sys().ShellOpen("open", Sys().AppFolder() + document, "", "", ShowMode::Normal);
}

}  // namespace

void ShowHelpMenu(MouseButton button) {
    Toolbar().SetBorder(ToolbarControl::Image4, true);  // the pressed look
    if (button == MouseButton::Left) Toolbar().PopupHelpMenu();
    Toolbar().SetBorder(ToolbarControl::Image4, false);
}

void OpenCutTutorial() { StartFromAppFolder(help::kCutTutorial); }
void OpenImproveHelp() { OpenFromAppFolder(help::kImprovePage); }
void OpenProblemHelp() { OpenFromAppFolder(help::kProblemPage); }
void OpenAddMarkTutorial() { StartFromAppFolder(help::kAddMarkTutorial); }
void OpenContourTutorial() { StartFromAppFolder(help::kContourTutorial); }
void OpenTraceContourTutorial() { StartFromAppFolder(help::kTraceContourTutorial); }
void RunLineTraceTool() { StartFromAppFolder(help::kLineTraceTool); }
void RunMarkShiftTool() { StartFromAppFolder(help::kMarkShiftTool); }

void OpenHelpInExplorer() {
    // Quoted, so that a folder with blanks stays one argument.
    Sys().StartProgram("explorer", "\"" + Sys().AppFolder() + help::kProblemPage + "\"",
                       ShowMode::MinimizedFocus);
}

void OpenUserGuide() { OpenFromAppFolder(help::kUserGuide); }

}  // namespace vantrel
