// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

void ShowHelpMenu(MouseButton) { throw std::logic_error("ShowHelpMenu: not built yet"); }
void OpenCutTutorial() { throw std::logic_error("OpenCutTutorial: not built yet"); }
void OpenImproveHelp() { throw std::logic_error("OpenImproveHelp: not built yet"); }
void OpenProblemHelp() { throw std::logic_error("OpenProblemHelp: not built yet"); }
void OpenAddMarkTutorial() { throw std::logic_error("OpenAddMarkTutorial: not built yet"); }
void OpenContourTutorial() { throw std::logic_error("OpenContourTutorial: not built yet"); }
void OpenTraceContourTutorial() { throw std::logic_error("OpenTraceContourTutorial: not built yet"); }
void RunLineTraceTool() { throw std::logic_error("RunLineTraceTool: not built yet"); }
void RunMarkShiftTool() { throw std::logic_error("RunMarkShiftTool: not built yet"); }
void OpenHelpInExplorer() { throw std::logic_error("OpenHelpInExplorer: not built yet"); }
void OpenUserGuide() { throw std::logic_error("OpenUserGuide: not built yet"); }

}  // namespace vantrel
