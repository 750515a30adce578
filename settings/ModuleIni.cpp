// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"
#include "settings/ModuleIni.h"

namespace vantrel {

std::string IniFilePath(const std::string& path) { return path; }
std::string ReadIniString(const std::string&, const std::string&, const std::string&) { throw std::logic_error("ReadIniString: not built yet"); }
int32_t ReadIniInt(const std::string&, const std::string&, int32_t) { throw std::logic_error("ReadIniInt: not built yet"); }
void WriteIniString(const std::string&, const std::string&, const std::string&) { throw std::logic_error("WriteIniString: not built yet"); }
void SetLanguage(const int32_t&) { throw std::logic_error("SetLanguage: not built yet"); }
void InitLanguage() { throw std::logic_error("InitLanguage: not built yet"); }
std::string MessageText(int) { throw std::logic_error("MessageText: not built yet"); }
void ShowMessage(int, MessageIcon) { throw std::logic_error("ShowMessage: not built yet"); }
void ShowText(const std::string&, MessageIcon) { throw std::logic_error("ShowText: not built yet"); }
std::string IniFile;
int32_t LangId = 0;
const char* const kAppTitle = "VantrelCDR";

}  // namespace vantrel
