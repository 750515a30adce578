// The entry point of every deliverable: the real platform, the host binding
// of this build (named by BuildName.cpp, the one source in which the
// deliverables differ), COM for the life of the window, then the program.
#include <windows.h>

#include <exception>
#include <optional>

#include "app/win32/Lang.h"
#include "host/HostBuilds.h"
#include "platform/Platform.h"

#if __has_include("platform/win32/Win32Platform.h")
#include "platform/win32/Win32Platform.h"
#define VANTREL_HAVE_WIN32_PLATFORM 1
#endif
#if __has_include("host/com/ComBinding.h")
#include "host/com/ComBinding.h"
#define VANTREL_HAVE_COM_BINDING 1
#endif

namespace vantrel {
extern const char kBuildName[];
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace vantrel;
#ifdef VANTREL_HAVE_WIN32_PLATFORM
    Win32Platform platform;
    SetPlatform(&platform);
#endif
#ifdef VANTREL_HAVE_COM_BINDING
    if (const HostBuild* build = FindHostBuild(kBuildName)) InstallComBinding(*build);
    // Without COM the toolbar still opens; each host command then reports
    // its own failure.
    std::optional<ComApartment> com;
    try {
        com.emplace();
    } catch (const std::exception&) {
    }
#endif
    Main();
    return 0;
}
