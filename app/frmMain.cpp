// The toolbar window's load and close. Only the window
// itself is touched here, through the ToolbarView seam; files and folders go
// through the platform, so every step runs the same natively and on Windows.
#include "app/frmMain.h"

#include <algorithm>

#include "app/EidtLayer.h"
#include "platform/Errors.h"
#include "platform/Platform.h"
#include "settings/ModuleIni.h"
#include "view/ToolbarView.h"

namespace vantrel {

namespace {

// The folder name is shared with the sender programs, which find their job
// files there; it stays the same across the tool's versions.
const char* const kWorkFolderName = "VantrelCDR-CUT-8.4.1";

// Files the sender programs may leave beside the tool; the tool never writes
// them and removes them when it closes.
const char* const kLeftoverFiles[] = {"dbposxy.txt", "dbposxy1.txt", "TB25.txt", "TBHeight.txt"};

// The system's temporary path ("C:\Users\x\AppData\Local\Temp\"), or empty
// when the platform gives none.
std::string TemporaryPath() {
    char buffer[256] = {};
    const uint32_t copied = Sys().GetTempPathA(buffer, 255);
    if (copied == 0 || copied == 1) return "";
    // A count larger than the buffer means the path did not fit and the
    // buffer holds nothing usable; the NULs are then all that is taken.
    std::string path(buffer, std::min<uint32_t>(copied, sizeof buffer));
    path.erase(std::remove(path.begin(), path.end(), '\0'), path.end());
    return path;
}

void MakeWorkFolder(const std::string& folder) {
    bool exists = false;
    // Only the exact name counts: a folder in other letter case leads to a
    // creation attempt, which then fails and is skipped.
    SkipStep([&] { exists = Sys().FindFirstName(folder) == kWorkFolderName; });
    if (!exists) SkipStep([&] { Sys().CreateFolder(folder); });
}

}  // namespace

void LoadToolbarWindow() {
    Toolbar().ClearIcon();
    Toolbar().MakeTopmost();
    // From here on the window must open whatever fails.
    SkipStep([] { Toolbar().SetLeftTwips(900); });
    SkipStep([] { Toolbar().SetTopTwips(2300); });
    std::string temp;
    SkipStep([&] { temp = TemporaryPath(); });
    // The temporary path ends in a backslash, so the join holds two; the
    // file system reads them as one separator.
    const std::string folder = temp + "\\" + kWorkFolderName;
    MakeWorkFolder(folder);
    WorkFolder = folder;
    SkipStep([] { InitLanguage(); });
    SkipStep([] { EidtLayerOnLoad(); });
}

void UnloadToolbarWindow() {
    EidtLayerOnUnload();
    const std::string appFolder = Sys().AppFolder();
    for (const char* name : kLeftoverFiles) {
        const std::string path = appFolder + "\\" + name;
        // A file that is in use or read-only must not keep the window open,
        // nor spare the files after it.
        SkipStep([&] {
            if (Sys().FileExists(path)) Sys().RemoveFile(path);
        });
    }
    // The toolbar is the program's only window: there is no other to unload.
}

void ReportCommandFailure(int32_t number, const std::string& description) {
    ShowText("Error " + std::to_string(number) + " (" + description + ")", MessageIcon::Critical);
}

}  // namespace vantrel
