// Start-up of the program (module Lang).
#pragma once

namespace vantrel {

// Sets up the common controls (the extended combo box classes); true when
// the call raised no error.
bool InitCommonControlsChecked();

// The program: common controls, then the toolbar window, shown modally.
// Returns when the window has closed.
void Main();

}  // namespace vantrel
