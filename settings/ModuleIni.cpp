// The settings file and the language. Every profile call goes through the
// platform's profile-file functions, whose failures show only in their
// results. A lost write stops no command by itself; only the outputs look at
// the result, for the keys they hand to a sender.
#include "settings/ModuleIni.h"

#include <cstring>


namespace vantrel {

std::string WorkFolder;
std::string IniFile;
int32_t LangId = 0;
const char* const kAppTitle = "VantrelCDR";

namespace {
// The size of the value buffer: the platform copies at most 143 characters
// of a value and its terminating NUL, and longer values come back cut.
constexpr uint32_t kValueBufferSize = 144;

std::string ConfigIniPath() { return WorkFolder + "\\Config.ini"; }
}  // namespace

std::string IniFilePath(const std::string& path) { return path; }

std::string ReadIniString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) {
    char buffer[kValueBufferSize] = {};
    const std::string file = IniFilePath(IniFile);
    const auto copied = static_cast<int32_t>(Sys().GetPrivateProfileStringA(
        section.c_str(), key.c_str(), "", buffer, kValueBufferSize, file.c_str()));
    if (copied <= 0) {
        // A missing or empty key gets its default written back, so the file
        // shows the value the program runs with.
        Sys().WritePrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(),
                                         file.c_str());
        return defaultValue;
    }
    return std::string(buffer, strnlen(buffer, kValueBufferSize));
}

int32_t ReadIniInt(const std::string& section, const std::string& key, int32_t defaultValue) {
    const std::string file = IniFilePath(IniFile);
    return static_cast<int32_t>(
        Sys().GetPrivateProfileIntA(section.c_str(), key.c_str(), defaultValue, file.c_str()));
}

bool WriteIniString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string file = IniFilePath(IniFile);
    return Sys().WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str());
}

void SetLanguage(const int32_t& code) {
    IniFile = ConfigIniPath();
    WriteIniString("SYS", "LANG", code == 1 ? "CH" : "EN");
    LangId = code;
}

void InitLanguage() {
    IniFile = ConfigIniPath();
    // Read for its side effect only: a missing or empty LANG is written as
    // "CH". This edition always runs in Chinese, whatever the file holds.
    ReadIniString("SYS", "LANG", "CH");
    const int32_t chinese = 1;
    SetLanguage(chinese);
}

std::string MessageText(int nn) { return Sys().StringResource(100 * LangId + nn); }

void ShowMessage(int nn, MessageIcon icon) { ShowText(MessageText(nn), icon); }

void ShowText(const std::string& text, MessageIcon icon) { Sys().ShowMessageBox(text, kAppTitle, icon); }

}  // namespace vantrel
