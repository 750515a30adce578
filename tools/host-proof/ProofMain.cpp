// host-proof.exe: the proof scenario through the COM binding, on Windows.
//
//   host-proof.exe NAME TRANSCRIPT [--first-only]
//
// NAME is the build ("X4", "2017", ...); the host is whatever is registered
// under that build's classes (the stand-in server under Wine). Writes the
// scenario's transcript; exits 1 on a usage error or when the scenario could
// not run at all.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host/HostBuilds.h"
#include "host/com/ComBinding.h"
#include "tools/host-proof/Scenario.h"

namespace {

// What the stand-in server counts as still referenced, when it is the host.
std::string LiveHostObjects() {
    HMODULE server = GetModuleHandleW(L"standin-server.dll");
    if (!server) return "unknown";
    using Count = LONG(WINAPI*)();
    const auto count = reinterpret_cast<Count>(
        reinterpret_cast<void*>(GetProcAddress(server, "StandinLiveObjects")));
    return count ? std::to_string(count()) : "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    const vantrel::HostBuild* build = argc >= 3 ? vantrel::FindHostBuild(argv[1]) : nullptr;
    vantrel::ProofOptions options;
    if (argc == 4 && std::string(argv[3]) == "--first-only") options.useSecondClass = false;
    if (!build || argc > 4 || (argc == 4 && options.useSecondClass)) {
        std::fprintf(stderr, "usage: host-proof NAME TRANSCRIPT [--first-only]\n");
        return 1;
    }
    try {
        vantrel::ComApartment apartment;
        vantrel::InstallComBinding(*build);
        std::string text;
        for (const std::string& line : vantrel::RunProofScenario(options)) text += line + "\n";
        text += "live host objects = " + LiveHostObjects() + "\n";
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::fprintf(stderr, "host-proof: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "host-proof: %s\n", e.what());
        return 1;
    }
    return 0;
}
