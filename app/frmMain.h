// The toolbar window's load and close. The window itself is reached through
// the ToolbarView seam (view/ToolbarView.h).
#pragma once

namespace vantrel {

void LoadToolbarWindow();
void UnloadToolbarWindow();

}  // namespace vantrel
