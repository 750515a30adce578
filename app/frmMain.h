// The toolbar window's load and close. The window itself is reached through
// the ToolbarView seam (view/ToolbarView.h).
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

void LoadToolbarWindow();
void UnloadToolbarWindow();
// Tells the user of a failure that a command passed on to the window: one
// modal box, critical icon, "Error <number> (<description>)".
void ReportCommandFailure(int32_t number, const std::string& description);

}  // namespace vantrel
