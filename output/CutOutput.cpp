// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

void RunCutOutput() { throw std::logic_error("RunCutOutput: not built yet"); }
void RunCutOutputMenu() { throw std::logic_error("RunCutOutputMenu: not built yet"); }
void ExportSelectionForCut() { throw std::logic_error("ExportSelectionForCut: not built yet"); }
void CallExportSelectionForCut() { throw std::logic_error("CallExportSelectionForCut: not built yet"); }

}  // namespace vantrel
