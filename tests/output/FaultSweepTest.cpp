// Every host call of a good run, made to fail in turn: each command must
// take the stance its design gives that step, never crash, never lose a job
// file's bytes, and never hand a sender a job this run did not write whole.
#include "output/ContourOutput.h"
#include "output/CutOutput.h"
#include "output/Cutout.h"
#include "tests/output/OutputFixture.h"

namespace vantrel::testing {
namespace {

// Where in a good run's log each part of a command lies; a failure at log
// index i belongs to the first region whose end lies beyond i.
enum class Stance {
    FirstAccess,  // no-document text, nothing written, nothing started
    Reported,     // the road's failure message once, nothing sent, no line
                  // written over the job file, no trailer on a part file
    Skipped,      // the step is skipped: the job still reaches the sender
};
struct Region {
    size_t end;  // one past the last log index of the region
    Stance stance;
};

size_t First(const std::vector<std::string>& ops, const std::string& op) {
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i] == op) return i;
    throw std::runtime_error("no " + op + " in the good run");
}
size_t Last(const std::vector<std::string>& ops, const std::string& op, size_t before = SIZE_MAX) {
    for (size_t i = std::min(before, ops.size()); i-- > 0;)
        if (ops[i] == op) return i;
    throw std::runtime_error("no " + op + " in the good run");
}

// The export's own calls begin with the document look-up of its preamble,
// the last one before the export options are taken.
size_t ExportStart(const std::vector<std::string>& ops) {
    return Last(ops, "HostApplication.ActiveDocument", First(ops, "HostApplication.ExportOptions"));
}

std::vector<Region> CutRegions(const std::vector<std::string>& ops) {
    const size_t count = First(ops, "HostShapeRange.Count");
    const size_t lineDone = Last(ops, "HostShapeRange.RightX");
    return {{count + 1, Stance::FirstAccess},
            {ExportStart(ops), Stance::Skipped},  // the preparation
            {lineDone + 1, Stance::Reported},     // ExportPlt, WriteDbCommand
            {ops.size(), Stance::Skipped}};       // after the start: the final loop fails quietly
}

std::vector<Region> SingleMarkRegions(const std::vector<std::string>& ops) {
    const size_t count = First(ops, "HostShapeRange.Count");
    const size_t prep = First(ops, "HostApplication.ActiveShape");
    const size_t headerDone = Last(ops, "HostShape.BottomY");
    return {{count + 1, Stance::FirstAccess},
            {prep, Stance::Reported},             // counting the "TMark" shapes
            {ExportStart(ops), Stance::Skipped},  // the preparation
            {headerDone + 1, Stance::Reported},   // ExportPlt, WriteMarkHeader
            {ops.size(), Stance::Skipped}};       // the output-flag reset, after the start
}

std::vector<Region> MultiPartRegions(const std::vector<std::string>& ops) {
    const size_t count = First(ops, "HostShapeRange.Count");
    const size_t prep = First(ops, "HostApplication.ActiveShape");
    const size_t lineDone = Last(ops, "HostShapeRange.RightX");
    return {{count + 1, Stance::FirstAccess},
            {prep, Stance::Reported},             // counting the "TMark" shapes
            {ExportStart(ops), Stance::Skipped},  // the preparation
            {lineDone + 1, Stance::Reported},     // export, division, trailers, "DB0,0,"
            {ops.size(), Stance::Skipped}};
}

const char kContourPage[] = R"({"layers": [
  {"name": "Art", "output": false, "shapes": [
     {"name": "Curve1", "selected": true, "paths": [[[5, 5], [35, 25], [5, 25]]]},
     {"name": "Curve2", "selected": true, "box": [12, 8, 20, 12]}]},
  {"name": "MarkLayer", "shapes": [{"name": "MarkLine", "box": [0, 0, 40, 30]} TMARKS]},
  {"name": "TraceLayer", "shapes": [{"name": "TraceLine", "box": [0, 0, 1, 1]}]}],
  "activeShape": "Curve1" FAIL})";

std::string ContourPage(bool tmarks, const std::string& fail) {
    std::string doc = kContourPage;
    doc.replace(doc.find("TMARKS"), 6,
                tmarks ? R"(, {"name": "TMark", "box": [0, 9, 1, 11]}, {"name": "TMark", "box": [0, 19, 1, 21]})"
                       : "");
    doc.replace(doc.find("FAIL"), 4, fail);
    return doc;
}

std::string CutPage(const std::string& fail) {
    return std::string(R"({"layers": [
      {"name": "Art", "output": false, "shapes": [{"name": "Curve1", "selected": true, "box": [2, 3, 27, 13]}]},
      {"name": "MarkLayer", "shapes": [{"name": "MarkLine", "selected": true, "box": [0, 0, 30, 20]}]},
      {"name": "TraceLayer", "shapes": [{"name": "TraceLine", "box": [0, 0, 1, 1]}]}],
      "activeShape": "Curve1")") + fail + "}";
}

const char kMessage18[] = "输出失败，请检查是否生成轮廓或Mark点！";

class FaultSweep : public OutputTest {
protected:
void Sweep(const std::string& name, std::string (*page)(const std::string&),
           void (*command)(), const std::string& jobName, const std::string& sender,
           const std::string& failureText,
           std::vector<Region> (*regions)(const std::vector<std::string>&)) {
    const std::string before = OldJob(3000);
    // Part files of an earlier job with more parts than this one.
    const std::vector<std::string> partNames = {"f1.plt", "f2.plt", "f3.plt", "f4.plt"};

    Start(page(""));
    command();
    const std::vector<std::string> good = H().Ops();
    ASSERT_FALSE(P().started.empty()) << name << ": the good run sent nothing";
    const std::vector<Region> parts = regions(good);

    std::map<std::string, int> seen;
    for (size_t i = 0; i < good.size(); ++i) {
        const int nth = ++seen[good[i]];
        SCOPED_TRACE(name + ": call " + std::to_string(i) + " " + good[i] + " #" + std::to_string(nth));
        Start(page(R"(, "fail": [{"op": ")" + good[i] + R"(", "nth": )" + std::to_string(nth) + "}]"));
        const std::string job = H().WorkFile(jobName);
        H().WriteFile(job, before);
        for (const std::string& part : partNames) H().WriteFile(H().WorkFile(part), before + part);
        command();

        const auto log = H().Log();
        ASSERT_GT(log.size(), i);
        EXPECT_EQ(log[i]["op"], good[i]);
        EXPECT_TRUE(log[i].contains("hr")) << "the fault did not hit the call";

        Stance stance = Stance::Skipped;
        for (const Region& r : parts)
            if (i < r.end) {
                stance = r.stance;
                break;
            }

        const auto& looks = H().view().looks;
        ASSERT_FALSE(looks.empty());
        EXPECT_EQ(looks.back(), "normal");
        const bool started = !P().started.empty();
        const std::vector<std::string> texts = MessageTexts();

        // The job file: the earlier bytes, or the export, with the command's
        // lines over their first bytes; never shorter than what was there.
        const std::string after = H().ReadFile(job);
        const std::string base = exports_.empty() ? before : exports_.back().second;
        EXPECT_GE(after.size(), base.size());
        EXPECT_EQ(after.substr(std::min(after.size(), size_t{40})), base.substr(std::min(base.size(), size_t{40})));
        // A part file of the earlier job is either as it was or written anew
        // by this job's division: never the earlier one with a trailer.
        for (const std::string& part : partNames) {
            const std::string earlier = before + part;
            const std::string now = H().ReadFile(H().WorkFile(part));
            EXPECT_TRUE(now == earlier || now.rfind(earlier, 0) != 0) << part << " got a trailer";
        }
        EXPECT_EQ(H().ReadFile(H().WorkFile("f4.plt")), before + "f4.plt") << "a part of no job of this run";

        switch (stance) {
            case Stance::FirstAccess:
                EXPECT_EQ(texts, std::vector<std::string>{kNoDocumentText});
                EXPECT_FALSE(started);
                EXPECT_EQ(after, before);
                break;
            case Stance::Reported:
                EXPECT_EQ(texts, std::vector<std::string>{failureText});
                if (!P().messages.empty()) {
                    EXPECT_EQ(P().messages[0].icon, MessageIcon::Exclamation);
                }
                EXPECT_FALSE(started);
                // No line over the earlier job, nor over the export.
                EXPECT_EQ(after, base);
                break;
            case Stance::Skipped:
                EXPECT_TRUE(texts.empty());
                ASSERT_TRUE(started);
                EXPECT_EQ(P().started[0].program, "C:\\Vantrel\\" + sender);
                EXPECT_NE(after, base) << "the command's line is missing";
                break;
        }
    }
    RecordProperty(name + "_runs", static_cast<int>(good.size()));
}
};

TEST_F(FaultSweep, CutOutput) {
    Sweep("cut", &CutPage, &RunCutOutput, "VantrelPro1.tmp", "VantrelPro.exe", kCutFailedText, &CutRegions);
}

TEST_F(FaultSweep, ContourSingleMark) {
    Sweep("single", [](const std::string& f) { return ContourPage(false, f); }, &RunContourOutput,
          "VantrelPro1.tmp", "VantrelPro.exe", kMessage18, &SingleMarkRegions);
}

TEST_F(FaultSweep, ContourMultiPart) {
    Sweep("multi", [](const std::string& f) { return ContourPage(true, f); }, &RunContourOutput,
          "MS.plt", "VantrelCDR-Multi.exe", kMessage18, &MultiPartRegions);
}

}  // namespace
}  // namespace vantrel::testing
