// What the band split needs from the rest of the program, for the fuzz
// target alone: the part count and the message box.
#include "app/Procedures.h"
#include "settings/ModuleIni.h"

namespace vantrel {

int32_t PartCount = 0;
const char* const kAppTitle = "VantrelCDR";
void ShowText(const std::string& text, MessageIcon icon) { Sys().MessageBox(text, kAppTitle, icon); }

}  // namespace vantrel
