// frmMain's auxiliary procedures: the mark-header file, the mark line's
// shift, the selection probe, the test shape and the close.
#pragma once

#include <cstdint>

namespace vantrel {

void BuildMarkHeaderFile();
void ShiftMarkLine1();
void ProbeSelection();
void DrawTestShape();
void CloseToolbar();
void DoNothing();
void DoNothingTwoArgs(int32_t, int32_t);

}  // namespace vantrel
