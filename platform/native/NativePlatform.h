// The native stand-in of the platform, for the tests and standin-run.
//
// Windows paths map onto a folder given at construction: "C:\a\b" is
// <root>/C/a/b, and a path starting with a single backslash is on drive C.
// Path components are matched case-insensitively against what is on disk, as
// on Windows, so a test sees the exact path strings the program builds
// (doubled backslashes read as one separator).
//
// Everything with an outside effect is recorded instead of done: message
// boxes, programs started, documents opened.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace vantrel {

class NativePlatform : public Platform {
public:
    struct Message {
        std::string text, title;
        MessageIcon icon;
    };
    struct Started {
        std::string program, arguments;
        ShowMode mode;
    };
    struct Opened {
        std::string verb, file, parameters, directory;
        ShowMode mode;
    };

    // root: the folder that stands for the drives. tempPath: what
    // GetTempPathA returns (default "C:\Temp\"). appFolder: the program's
    // folder (default "C:\Vantrel").
    explicit NativePlatform(std::string root, std::string tempPath = "C:\\Temp\\",
                            std::string appFolder = "C:\\Vantrel");

    // The host file name a Windows path maps to.
    std::string HostPath(const std::string& windowsPath) const;

    std::vector<Message> messages;
    std::vector<Started> started;
    std::vector<Opened> opened;
    // Programs that StartProgram accepts without a file ("explorer").
    std::vector<std::string> systemPrograms{"explorer"};
    std::string decimalSeparator = ".";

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
    std::string root_, tempPath_, appFolder_;
};

}  // namespace vantrel
