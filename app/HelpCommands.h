// The help menu and the help commands of frmMain: tutorials, help pages and
// tools in the program's own folder.
#pragma once

namespace vantrel {

enum class MouseButton { Left, Right, Middle };
void ShowHelpMenu(MouseButton button);
void OpenCutTutorial();
void OpenImproveHelp();
void OpenProblemHelp();
void OpenAddMarkTutorial();
void OpenContourTutorial();
void OpenTraceContourTutorial();
void RunLineTraceTool();
void RunMarkShiftTool();
void OpenHelpInExplorer();
void OpenUserGuide();

}  // namespace vantrel
