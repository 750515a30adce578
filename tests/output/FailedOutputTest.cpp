// A failed output sends nothing, changes no earlier job and says so once.
// Each road meets each fault that ordinary use brings, with the files of an
// earlier job in the work folder.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "output/ContourOutput.h"
#include "output/CutOutput.h"
#include "output/Cutout.h"
#include "output/LayerOutputs.h"
#include "platform/Errors.h"
#include "tests/output/OutputFixture.h"

namespace vantrel::testing {
namespace {

const char kMessage18[] = "输出失败，请检查是否生成轮廓或Mark点！";
const char kBandZero[] = "分段长度为0，将不进行分段处理";

// Artwork selected on "Art", a contour on "CutLineLayer", the mark frame
// (with `tmarks` "TMark" shapes) on "MarkLayer". FRAME_TOP and ART_TOP are
// the top edges of the frame and of the artwork.
std::string Page(int tmarks, const std::string& artTop, const std::string& frameTop) {
    std::string marks;
    for (int i = 0; i < tmarks; ++i) marks += R"(, {"name": "TMark", "box": [0, 14, 1, 16]})";
    return R"({"layers": [
      {"name": "Art", "shapes": [{"name": "Curve1", "selected": true, "box": [10, 10, 30, )" + artTop + R"(]}]},
      {"name": "CutLineLayer", "shapes": [{"name": "CutLine", "box": [5, 5, 35, 25]}]},
      {"name": "MarkLayer", "shapes": [{"name": "MarkLine", "box": [0, 0, 40, )" + frameTop + "]}" + marks + R"(]},
      {"name": "TraceLayer", "shapes": [{"name": "TraceLine", "box": [0, 0, 1, 1]}]}],
      "activeShape": "Curve1"})";
}

struct Road {
    const char* name;
    int tmarks;
    void (*command)();
    const char* message;  // the road's failure message
    MessageIcon icon;
    bool multiPart;
};

void CutCommand() { RunCutOutput(); }
void ContourCommand() { RunContourOutput(); }
// The layer outputs pass their failures to the caller, which no control is.
void LayerCommand() {
    try {
        OutCutLinedata();
    } catch (const ProgramError&) {
    }
}

const Road kRoads[] = {
    {"cut", 0, &CutCommand, kCutFailedText, MessageIcon::Exclamation, false},
    {"contour single-mark", 0, &ContourCommand, kMessage18, MessageIcon::Exclamation, false},
    {"contour multi-part", 2, &ContourCommand, kMessage18, MessageIcon::Exclamation, true},
    // The single-mark layer export reports through its own handler.
    {"cut-line layer single-mark", 0, &LayerCommand, kMessage18, MessageIcon::Critical, false},
    {"cut-line layer multi-part", 2, &LayerCommand, kMessage18, MessageIcon::Exclamation, true},
};

enum class Fault {
    ExportFails,      // the host refuses the export's Finish
    DiskFull,         // the disk takes half the export, then the host fails
    ReadOnlySettings, // "Config.ini" refuses every write
    NoWorkFolder,     // a file stands where the work folder was
    Overflow,         // coordinates beyond what a 32-bit field holds
    BandRefused,      // a frame too low to divide (multi-part only)
    PartUncreatable,  // "f1.plt" is read-only (multi-part only)
    PartDiskFull,     // the disk takes nothing of "f2.plt" (multi-part only)
};

struct Case {
    int line;
    Fault fault;
    const char* name;
};

const Case kCases[] = {
    {__LINE__, Fault::ExportFails, "export fails"},
    {__LINE__, Fault::DiskFull, "disk full during the export"},
    {__LINE__, Fault::ReadOnlySettings, "read-only settings file"},
    {__LINE__, Fault::NoWorkFolder, "work folder cannot be written"},
    {__LINE__, Fault::Overflow, "overflowing coordinates"},
    {__LINE__, Fault::BandRefused, "division refused"},
    {__LINE__, Fault::PartUncreatable, "part file cannot be created"},
    {__LINE__, Fault::PartDiskFull, "part file cut short by a full disk"},
};

const char* const kJobFiles[] = {"VantrelPro1.tmp", "MS.plt", "f1.plt", "f2.plt", "f3.plt", "f4.plt"};

class FailedOutput : public OutputTest {
protected:
    // What the host's export left in each file it wrote, by file name.
    std::map<std::string, std::string> hostWrote_;

    void Run(const Road& road, const Case& c) {
        std::string artTop = "20", frameTop = "30";
        if (c.fault == Fault::Overflow) artTop = frameTop = "1e300";
        if (c.fault == Fault::BandRefused) frameTop = "0.0125";  // half a plotter unit
        std::string doc = Page(road.tmarks, artTop, frameTop);
        if (c.fault == Fault::ExportFails)
            doc.insert(doc.rfind('}'), R"(, "fail": [{"op": "HostExportFilter.Finish"}])");
        Start(doc);

        hostWrote_.clear();
        const bool diskFull = c.fault == Fault::DiskFull;
        H().host().SetFileWriter([this, diskFull](const std::string& path, const std::string& bytes) {
            const std::string name = path.substr(path.rfind('\\') + 1);
            const std::string kept = diskFull ? bytes.substr(0, bytes.size() / 2) : bytes;
            auto file = Sys().CreateOutput(path);
            hostWrote_[name] = "";
            file->Write(kept);
            hostWrote_[name] = kept;
            if (diskFull) throw FileErrorFor(err::kPathFileAccess, path);
            file->Close();
        });

        std::map<std::string, std::string> earlier;
        for (const char* name : kJobFiles) {
            earlier[name] = OldJob(700) + name;
            H().WriteFile(H().WorkFile(name), earlier[name]);
        }
        const std::string ini = H().HostPath(H().WorkFile("Config.ini"));
        const std::string settingsBefore = H().ReadFile(H().WorkFile("Config.ini"));
        const std::string folder = H().HostPath(H().WorkFolderPath());
        switch (c.fault) {
            case Fault::ReadOnlySettings: chmod(ini.c_str(), 0444); break;
            case Fault::NoWorkFolder:
                std::filesystem::remove_all(folder);
                H().WriteFile(H().WorkFolderPath(), "not a folder");
                break;
            case Fault::PartUncreatable: chmod(H().HostPath(H().WorkFile("f1.plt")).c_str(), 0444); break;
            case Fault::PartDiskFull: {
                const std::string f2 = H().HostPath(H().WorkFile("f2.plt"));
                std::filesystem::remove(f2);
                ASSERT_EQ(symlink("/dev/full", f2.c_str()), 0);
                break;
            }
            default: break;
        }

        road.command();

        if (c.fault == Fault::ReadOnlySettings) chmod(ini.c_str(), 0644);
        if (c.fault == Fault::PartUncreatable) chmod(H().HostPath(H().WorkFile("f1.plt")).c_str(), 0644);

        // Nothing went to a sender.
        EXPECT_TRUE(P().started.empty());

        // The one message: the road's own, or the one that explains.
        std::vector<std::string> expected{road.message};
        if (c.fault == Fault::BandRefused) expected.assign(3, kBandZero);
        if (c.fault == Fault::PartDiskFull) {
            ASSERT_EQ(P().messages.size(), 2u);
            EXPECT_EQ(P().messages[0].text,
                      "Error 75 (Path/File access error) in procedure Command1_Click of Form frmMain");
            expected.insert(expected.begin(), P().messages[0].text);
        }
        EXPECT_EQ(MessageTexts(), expected);
        if (c.fault != Fault::BandRefused && !P().messages.empty()) {
            EXPECT_EQ(P().messages.back().icon, road.icon);
        }

        // The command's own look ends normal (the layer outputs have none).
        if (!H().view().looks.empty()) {
            EXPECT_EQ(H().view().looks.back(), "normal");
        }

        if (c.fault == Fault::NoWorkFolder) {
            EXPECT_EQ(H().ReadFile(H().WorkFolderPath()), "not a folder");
            return;
        }
        // Every earlier file is as it was, or as the host's export left it:
        // no position or frame line over it, no trailer after it. The parts
        // around a part the disk refused are this job's, written anew.
        for (const char* name : kJobFiles) {
            SCOPED_TRACE(name);
            const std::string file = name;
            if (c.fault == Fault::PartDiskFull && file == "f2.plt") continue;  // the full disk itself
            const std::string now = H().ReadFile(H().WorkFile(name));
            if (hostWrote_.count(name)) {
                EXPECT_EQ(now, hostWrote_[name]);
            } else if (c.fault == Fault::PartDiskFull && (file == "f1.plt" || file == "f3.plt")) {
                EXPECT_NE(now, earlier[name]);
                EXPECT_EQ(now.find("TB"), std::string::npos) << "a trailer on a part of a job not sent";
            } else {
                EXPECT_EQ(now, earlier[name]);
            }
        }
        if (c.fault == Fault::ReadOnlySettings) {
            EXPECT_EQ(H().ReadFile(H().WorkFile("Config.ini")), settingsBefore);
        }
        if (c.fault == Fault::Overflow) {
            const std::string settings = H().ReadFile(H().WorkFile("Config.ini"));
            EXPECT_EQ(settings.find("inf"), std::string::npos) << settings;
        }
    }
};

TEST_F(FailedOutput, NoRoadSendsAFailedJobOrChangesAnEarlierOne) {
    for (const Road& road : kRoads) {
        for (const Case& c : kCases) {
            const bool multiFault = c.fault == Fault::BandRefused || c.fault == Fault::PartUncreatable ||
                                    c.fault == Fault::PartDiskFull;
            if (multiFault && !road.multiPart) continue;
            SCOPED_TRACE(std::string(road.name) + ", " + c.name + " (line " + std::to_string(c.line) + ")");
            Run(road, c);
        }
    }
}

// The same document with no fault: every road sends, so the cases above fail
// because of their fault alone.
TEST_F(FailedOutput, WithoutAFaultEveryRoadSends) {
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        Start(Page(road.tmarks, "20", "30"));
        road.command();
        EXPECT_TRUE(P().messages.empty());
        EXPECT_EQ(P().started.size(), 1u);
    }
}

}  // namespace
}  // namespace vantrel::testing
