// A base for platforms that serve only files, message boxes and the number
// format (the band splitter's tests, fuzz target and benchmark). Every other
// service is a fault of the caller and throws std::logic_error.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/Platform.h"

namespace vantrel {

class FilesOnlyPlatform : public Platform {
public:
    uint32_t GetTempPathA(char*, uint32_t) override { Unserved(); }
    std::string AppFolder() override { Unserved(); }
    std::string FindFirstName(const std::string&) override { Unserved(); }
    bool FileExists(const std::string&) override { Unserved(); }
    void CreateFolder(const std::string&) override { Unserved(); }
    void RemoveFile(const std::string&) override { Unserved(); }
    void OverwriteStart(const std::string&, const std::string&) override { Unserved(); }
    void Append(const std::string&, const std::string&) override { Unserved(); }
    void StartProgram(const std::string&, const std::string&, ShowMode) override { Unserved(); }
    intptr_t ShellOpen(const std::string&, const std::string&, const std::string&,
                       const std::string&, ShowMode) override { Unserved(); }
    uint32_t GetPrivateProfileStringA(const char*, const char*, const char*, char*, uint32_t,
                                      const char*) override { Unserved(); }
    uint32_t GetPrivateProfileIntA(const char*, const char*, int32_t, const char*) override {
        Unserved();
    }
    bool WritePrivateProfileStringA(const char*, const char*, const char*, const char*) override {
        Unserved();
    }
    std::string StringResource(int) override { Unserved(); }

protected:
    [[noreturn]] static void Unserved() {
        throw std::logic_error("this platform serves only files and messages");
    }
};

}  // namespace vantrel
