// The platform on the real Windows services. Texts cross this edge as UTF-8
// and are converted to UTF-16 for the W functions, or to the system's 8-bit
// code page for the profile-file functions (the file keeps that code page).
// No Windows header here: owner windows pass as void*.
#pragma once

#include "platform/Platform.h"

namespace vantrel {

class Win32Platform : public Platform {
public:
    // The window that owns message boxes and shell windows (an HWND); null,
    // the default, gives them no owner. Set by the toolbar once it exists.
    void SetOwnerWindow(void* hwnd) { owner_ = hwnd; }

    uint32_t GetTempPathA(char* buffer, uint32_t length) override;
    std::string AppFolder() override;
    std::string FindFirstName(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    void CreateFolder(const std::string& path) override;
    void RemoveFile(const std::string& path) override;
    std::unique_ptr<InputFile> OpenRead(const std::string& path) override;
    void OverwriteStart(const std::string& path, const std::string& bytes) override;
    void Append(const std::string& path, const std::string& bytes) override;
    std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override;
    // A bare name without a folder ("explorer") is looked up on the search
    // path first. The program is given to CreateProcessW as the application
    // name and quoted at the head of the command line, so blanks in its path
    // cannot make Windows start a different program.
    void StartProgram(const std::string& program, const std::string& arguments,
                      ShowMode mode) override;
    intptr_t ShellOpen(const std::string& verb, const std::string& file,
                       const std::string& parameters, const std::string& directory,
                       ShowMode mode) override;
    uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                      const char* defaultValue, char* buffer, uint32_t size,
                                      const char* file) override;
    uint32_t GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue,
                                   const char* file) override;
    bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                    const char* file) override;
    void ShowMessageBox(const std::string& text, const std::string& title,
                        MessageIcon icon) override;
    std::string StringResource(int id) override;
    std::string DecimalSeparator() override;

private:
    void* owner_ = nullptr;
};

}  // namespace vantrel
