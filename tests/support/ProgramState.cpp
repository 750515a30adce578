/*
 * Sets the program-wide work folder, ini path, language id and mark and part counts back to empty
 * or zero, and uninstalls the view and platform.
 */
#include "tests/support/ProgramState.h"

#include "output/MarkOutput.h"
#include "platform/Platform.h"
#include "segment/DIVSegment.h"
#include "settings/ModuleIni.h"
#include "view/ToolbarView.h"

namespace vantrel::testing {

void ResetProgramState() {
    WorkFolder.clear();
    IniFile.clear();
    LangId = 0;
    TMarkCount = 0;
    PartCount = 0;
    SetToolbarView(nullptr);
    SetPlatform(nullptr);
}

}  // namespace vantrel::testing
