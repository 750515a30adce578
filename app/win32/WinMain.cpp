// The entry point of every deliverable: the real platform, the host binding
// of this build (named by BuildName.cpp, the one source in which the
// deliverables differ), COM for the life of the window, then the program.
#include <windows.h>

#include <exception>
#include <optional>

#include "app/win32/Lang.h"
#include "host/HostBuilds.h"
#include "host/com/ComBinding.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Platform.h"

namespace vantrel {
extern const char kBuildName[];
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace vantrel;
    Win32Platform platform;
    SetPlatform(&platform);
    if (const HostBuild* build = FindHostBuild(kBuildName)) InstallComBinding(*build);
    // Without COM the toolbar still opens; each host command then reports
    // its own failure.
    std::optional<ComApartment> com;
    try {
        com.emplace();
    } catch (const std::exception&) {
    }
    Main();
    return 0;
}
