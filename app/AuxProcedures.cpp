// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

void BuildMarkHeaderFile() { throw std::logic_error("BuildMarkHeaderFile: not built yet"); }
void ShiftMarkLine1() { throw std::logic_error("ShiftMarkLine1: not built yet"); }
void ProbeSelection() { throw std::logic_error("ProbeSelection: not built yet"); }
void DrawTestShape() { throw std::logic_error("DrawTestShape: not built yet"); }
void CloseToolbar() { throw std::logic_error("CloseToolbar: not built yet"); }
void DoNothing() { throw std::logic_error("DoNothing: not built yet"); }
void DoNothingTwoArgs(int32_t, int32_t) { throw std::logic_error("DoNothingTwoArgs: not built yet"); }

}  // namespace vantrel
