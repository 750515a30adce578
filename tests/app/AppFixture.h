// A temporary folder standing for drive C, the native platform over it and
// the recording toolbar view, installed for one test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/native/NativePlatform.h"
#include "settings/ModuleIni.h"
#include "tests/platform/TempRoot.h"
#include "tests/support/ProgramState.h"
#include "view/RecordingToolbarView.h"
#include "view/ToolbarView.h"

namespace vantrel::testing {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ + "/C");
        ResetProgramState();
        SetToolbarView(&view_);
    }
    void TearDown() override {
        SetPlatform(nullptr);
        SetToolbarView(nullptr);
    }
    // Installs a platform whose temporary path and program folder are given.
    NativePlatform& UsePlatform(const std::string& tempPath,
                                const std::string& appFolder = "C:\\Vantrel") {
        platform_ = std::make_unique<NativePlatform>(root_, tempPath, appFolder);
        SetPlatform(platform_.get());
        return *platform_;
    }
    // The host path of a path below the drive root ("Temp/x" is C:\Temp\x).
    std::string OnC(const std::string& relative) const { return root_ + "/C/" + relative; }
    void Touch(const std::string& hostPath, const std::string& bytes = "x") {
        std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
        std::ofstream(hostPath, std::ios::binary) << bytes;
    }

    TempRoot temp_;
    const std::string root_ = temp_.path();
    std::unique_ptr<NativePlatform> platform_;
    RecordingToolbarView view_;
};

}  // namespace vantrel::testing
