// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"
#include "settings/ModuleIni.h"

namespace vantrel {

std::string IniFile;
int32_t LangId = 0;
const char* const kAppTitle = "VantrelCDR";

}  // namespace vantrel
