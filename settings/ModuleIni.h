// The settings file "Config.ini" in the work folder (module ModuleIni) and
// the language with its message table (module Lang).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace vantrel {

extern std::string WorkFolder;  // set once by the load, then only read
extern std::string IniFile;  // WorkFolder + "\Config.ini"; set by SetLanguage/InitLanguage
extern int32_t LangId;       // 0 until the load has run InitLanguage, then 1

std::string IniFilePath(const std::string& path);
std::string ReadIniString(const std::string& section, const std::string& key,
                          const std::string& defaultValue);
int32_t ReadIniInt(const std::string& section, const std::string& key, int32_t defaultValue);
// True when the value reached the file. Most callers ignore it: a lost write
// must not stop their command. An output checks the keys it hands over.
bool WriteIniString(const std::string& section, const std::string& key, const std::string& value);

void SetLanguage(const int32_t& code);
void InitLanguage();

// The application's title, in every message box's title bar.
extern const char* const kAppTitle;  // "VantrelCDR"

// The text of message NN (string-table id 100 x LangId + NN).
std::string MessageText(int nn);
// Shows message NN in a modal box with OK and the application's title.
void ShowMessage(int nn, MessageIcon icon);
// Shows a fixed text in the same kind of box.
void ShowText(const std::string& text, MessageIcon icon);

}  // namespace vantrel
