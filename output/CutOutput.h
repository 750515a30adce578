// frmMain's cut output: the cutter button, its menu entry and the selection
// export they share.
#pragma once

namespace vantrel {

void RunCutOutput();
void RunCutOutputMenu();
void ExportSelectionForCut();
void CallExportSelectionForCut();

}  // namespace vantrel
