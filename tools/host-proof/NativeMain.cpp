// host-proof-native: the proof scenario against the stand-in host, natively.
//
//   host-proof-native --doc DOC.json --root DIR --build NAME --log LOG.json
//                     --transcript OUT.txt [--first-only]
//
// DIR stands for the drives (C: is DIR/C). Writes the stand-in's operation
// log and the scenario's transcript; exits 1 on a usage or document error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "host/HostBuilds.h"
#include "host/standin/Standin.h"
#include "platform/native/NativePlatform.h"
#include "tools/host-proof/Scenario.h"

namespace {

// Truncates or creates the file. The stream is checked after close, so a failure to open, write or
// flush returns false.
bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string doc, root, buildName, log, transcript;
    vantrel::ProofOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the flag's value. It returns false when the flag is the last
        // argument.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--doc") ok = value(doc);
        else if (arg == "--root") ok = value(root);
        else if (arg == "--build") ok = value(buildName);
        else if (arg == "--log") ok = value(log);
        else if (arg == "--transcript") ok = value(transcript);
        else if (arg == "--first-only") options.useSecondClass = false;
        else ok = false;
        // An unknown flag or a flag with no value ends the run with exit code 1, naming the
        // argument.
        if (!ok) {
            std::fprintf(stderr, "host-proof-native: bad argument %s\n", arg.c_str());
            return 1;
        }
    }
    const vantrel::HostBuild* build = vantrel::FindHostBuild(buildName);
    // The four paths are required, and the build name must match a known build.
    if (doc.empty() || root.empty() || log.empty() || transcript.empty() || !build) {
        std::fprintf(stderr,
                     "usage: host-proof-native --doc DOC.json --root DIR --build NAME --log LOG.json "
                     "--transcript OUT.txt [--first-only]\n");
        return 1;
    }
    try {
        vantrel::NativePlatform platform(root);
        // The global platform points at this local object, so it is reset to null on both the
        // normal and the error path, before the platform is destroyed.
        vantrel::SetPlatform(&platform);
        auto host = vantrel::LoadStandinDocument(doc);
        vantrel::InstallStandin(host, *build);
        std::string text;
        for (const std::string& line : vantrel::RunProofScenario(options)) text += line + "\n";
        // The host's live object count is taken after the whole scenario has run.
        text += "live host objects = " + std::to_string(host->LiveObjectCount()) + "\n";
        // The transcript is written first. If that fails, the && skips the log.
        const bool written = WriteText(transcript, text) &&
                             WriteText(log, host->LogJson().dump(1) + "\n");
        vantrel::SetPlatform(nullptr);
        if (!written) {
            std::fprintf(stderr, "host-proof-native: cannot write %s or %s\n", transcript.c_str(),
                         log.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        vantrel::SetPlatform(nullptr);
        std::fprintf(stderr, "host-proof-native: %s\n", e.what());
        return 1;
    }
    return 0;
}
