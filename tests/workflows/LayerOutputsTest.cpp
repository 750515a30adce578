// Registration marks around the "CutLineLayer" contour, and the single-layer
// outputs with their mark frame, through the stand-in host.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/HostError.h"
#include "output/LayerOutputs.h"
#include "output/MarkOutput.h"
#include "segment/DIVSegment.h"
#include "settings/ModuleIni.h"
#include "tests/workflows/WorkflowLog.h"

namespace vantrel::testing {
namespace {

using nlohmann::json;

// A page with artwork, the contour, its mark frame and an imported contour.
// The frame spans -10..60 by 10..70 mm: TB2800,2400,2400,400;
json ContourPage() {
    // The tests reach layers by index, so this order is relied on: 0 is "Layer 1", 1 is
    // "CutLineLayer", 2 is "MarkLayer" and 3 is "ImfileLayer".
    return json::parse(R"({
      "layers": [
        { "name": "Layer 1", "shapes": [ { "name": "Art", "selected": true, "box": [0, 0, 5, 5] } ] },
        { "name": "CutLineLayer", "shapes": [ { "name": "CutLine", "box": [10, 30, 40, 50] } ] },
        { "name": "MarkLayer", "shapes": [ { "name": "MarkLine", "box": [-10, 10, 60, 70] } ] },
        { "name": "ImfileLayer", "shapes": [ { "name": "Imported", "box": [1, 2, 3, 4] },
                                             { "name": "Second", "box": [5, 6, 7, 8] } ] }
      ],
      "activeLayer": "Layer 1"
    })");
}

// The layer of that name removed from a document.
json Without(json document, const std::string& layerName) {
    // Every layer of that name is dropped, not just the first. With no match, the document comes
    // back unchanged.
    json kept = json::array();
    for (const auto& layer : document["layers"])
        if (layer["name"] != layerName) kept.push_back(layer);
    document["layers"] = kept;
    return document;
}

// The stand-in's HPGL for a shape whose box is the whole path (1016 units
// per inch: 40 per millimetre).
std::string BoxHpgl(int left, int bottom, int right, int top) {
    // Each millimetre becomes 40 units. BoxHpgl(10, 30, 40, 50) gives
    // "IN;PU400,1200;PD1600,1200,1600,2000,400,2000,400,1200;".
    auto u = [](int mm) { return std::to_string(mm * 40); };
    return "IN;PU" + u(left) + "," + u(bottom) + ";PD" + u(right) + "," + u(bottom) + "," + u(right) +
           "," + u(top) + "," + u(left) + "," + u(top) + "," + u(left) + "," + u(bottom) + ";";
}

// The frame is 70 mm wide (-10..60) and 60 mm tall (10..70). At 40 units a millimetre that gives
// the 2800 and the first 2400 here. The header is 29 characters long.
const std::string kFrameHeader = "TB2800,2400,2400,400;\r\nSB0;\r\n";

// Loads the harness, then puts a placeholder file at each of the two sender programs' paths in the
// application folder, so both programs exist for the outputs to start.
struct Loaded {
    explicit Loaded(const json& document, HarnessOptions options = {}) : h(document.dump(), options) {
        h.Load();
        h.WriteFile(h.AppFile("VantrelPro.exe"), "MZ");
        h.WriteFile(h.AppFile("VantrelCDR-Multi.exe"), "MZ");
    }
    Harness h;
};

bool OutputOf(const json& document, const std::string& layerName) {
    return LayerNamed(document, layerName).at("output").get<bool>();
}

// The contour box is 10,30..40,50 and the frame 20 mm outside it is -10,10..60,70. Each corner
// mark is an L: it starts level with a contour edge, runs to the frame corner, then runs back
// level with the other edge. For the top left that is (10,70) to (-10,70) to (-10,50).
TEST(CreateMarks, DrawsFourCornerMarksTwentyMillimetresOutsideTheContour) {
    // With no mark layer on the page, the run must make one, and it lands at the end of the layer
    // list.
    Loaded run(Without(ContourPage(), "MarkLayer"));
    Harness& h = run.h;

    GetCutline();

    // Keeps only the sub-path starts and line appends, with their arguments, in log order.
    std::vector<json> path;
    for (const auto& entry : h.Log())
        if (entry["op"] == "HostCurve.CreateSubPath" || entry["op"] == "HostSubPath.AppendLine")
            path.push_back({entry["op"], entry["args"]});
    const auto start = [](double x, double y) { return json{"HostCurve.CreateSubPath", {x, y}}; };
    const auto line = [](double x, double y) { return json{"HostSubPath.AppendLine", {x, y, 0}}; };
    const std::vector<json> expected = {
        start(10, 70), line(-10, 70), line(-10, 50),  // top left
        start(40, 70), line(60, 70),  line(60, 50),   // top right
        start(60, 30), line(60, 10),  line(40, 10),   // bottom right
        start(10, 10), line(-10, 10), line(-10, 30),  // bottom left
    };
    // The four marks come in a fixed order: top left, top right, bottom right, bottom left.
    EXPECT_EQ(path, expected);

    const json doc = h.Document();
    EXPECT_EQ(LayerNames(doc), (std::vector<std::string>{"Layer 1", "CutLineLayer", "ImfileLayer", "MarkLayer"}));
    const json marks = LayerNamed(doc, "MarkLayer");
    ASSERT_EQ(ShapeNames(marks), std::vector<std::string>{"MarkLine"});
    // The new mark shape's box is exactly the frame, 20 mm outside the contour on every side.
    EXPECT_EQ(marks["shapes"][0]["box"], (json({-10, 10, 60, 70})));
    EXPECT_EQ(marks["shapes"][0]["outlineWidth"], 0.0);
    // The layer that was active before the run is active again afterwards.
    EXPECT_EQ(doc["activeLayer"], "Layer 1");
    EXPECT_EQ(doc["measuring"], (json({{"realA", 0.0}, {"realB", 0.0}, {"codeA", 3}, {"codeB", 3}})));
    // GetCutline proves "CutLine" by name; the marks measure the first shape.
    EXPECT_EQ(ArgsOf(h, "HostShapes.Item"),
              (std::vector<json>{{"CutLine"}, {"CutLine"}, {1}, {1}}));
    EXPECT_TRUE(h.platform().messages.empty());
    // Each measurement comes after its own measuring-state preamble.
    const std::vector<std::string> preamble = {"HostDocument.SetPreambleRealA", "HostDocument.SetPreambleRealB",
                                               "HostDocument.SetPreambleCodeA", "HostDocument.SetPreambleCodeB"};
    // Only the preamble setters, the two measurements and the layer creation are kept, so their
    // relative order can be checked.
    std::vector<std::string> measured;
    for (const auto& op : h.Ops())
        if (op.rfind("HostDocument.SetPreamble", 0) == 0 || op == "HostShape.GetPosition" ||
            op == "HostShape.GetSize" || op == "HostPage.CreateLayer")
            measured.push_back(op);
    std::vector<std::string> expectedOrder;
    // There are two rounds, each of four preamble setters followed by position then size. The mark
    // layer is created only after both rounds.
    for (int i = 0; i < 2; ++i) {
        expectedOrder.insert(expectedOrder.end(), preamble.begin(), preamble.end());
        expectedOrder.push_back("HostShape.GetPosition");
        expectedOrder.push_back("HostShape.GetSize");
    }
    expectedOrder.push_back("HostPage.CreateLayer");
    EXPECT_EQ(measured, expectedOrder);
}

// Two same-named mark layers sit at the end, holding "old1" and then "old2".
TEST(CreateMarks, ReplacesOnlyTheFirstOfTwoMarkLayers) {
    json page = Without(ContourPage(), "MarkLayer");
    page["layers"].push_back(json::parse(R"({"name": "MarkLayer", "shapes": [{"name": "old1", "box": [0,0,1,1]}]})"));
    page["layers"].push_back(json::parse(R"({"name": "MarkLayer", "shapes": [{"name": "old2", "box": [0,0,1,1]}]})"));
    Loaded run(page);

    CreateMarks();

    std::vector<std::vector<std::string>> markLayers;
    const json doc = run.h.Document();
    for (const auto& layer : doc["layers"])
        if (layer["name"] == "MarkLayer") markLayers.push_back(ShapeNames(layer));
    // Only the first mark layer, "old1", is replaced. "old2" stays where it was, and the new
    // "MarkLine" layer follows it.
    EXPECT_EQ(markLayers, (std::vector<std::vector<std::string>>{{"old2"}, {"MarkLine"}}));
}

TEST(LayerOutputs, WithoutANonEmptyContourLayerNothingIsDrawnOrExported) {
    enum class Proc { CreateMarks, GetCutline, ExportCutLine, ExportCutLineParts };
    json emptyContour = ContourPage();
    // The contour layer keeps its name but loses its shapes.
    emptyContour["layers"][1]["shapes"] = json::array();
    json otherCase = ContourPage();
    // The name differs only in case, and it is still treated as no contour layer.
    otherCase["layers"][1]["name"] = "cutlinelayer";
    struct Case {
        int line;
        json page;
        Proc proc;
        int message;  // 0: none, the host error passes to the caller
        MessageIcon icon;
    };
    // Each row records its own source line, so SCOPED_TRACE points at the row that failed.
    const Case kCases[] = {
        {__LINE__, emptyContour, Proc::CreateMarks, 15, MessageIcon::Exclamation},
        {__LINE__, otherCase, Proc::CreateMarks, 15, MessageIcon::Exclamation},
        {__LINE__, emptyContour, Proc::GetCutline, 0, MessageIcon::None},
        {__LINE__, emptyContour, Proc::ExportCutLine, 18, MessageIcon::Exclamation},
        {__LINE__, otherCase, Proc::ExportCutLine, 18, MessageIcon::Exclamation},
        {__LINE__, emptyContour, Proc::ExportCutLineParts, 18, MessageIcon::Exclamation},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Loaded run(c.page);
        Harness& h = run.h;
        const std::string job = h.WorkFile("VantrelPro1.tmp");
        switch (c.proc) {
            case Proc::CreateMarks: CreateMarks(); break;
            // GetCutline reports nothing itself. Its host error reaches the test, which is why
            // that row expects no message.
            case Proc::GetCutline: EXPECT_THROW(GetCutline(), HostError); break;
            case Proc::ExportCutLine: EXPECT_FALSE(ExportCutLine(job)); break;
            case Proc::ExportCutLineParts: ExportCutLineParts(); break;
        }
        // Message 0 means no message at all. Any other number means exactly one message with that
        // text, icon and title.
        if (c.message == 0) {
            EXPECT_TRUE(h.platform().messages.empty());
        } else {
            ASSERT_EQ(h.platform().messages.size(), 1u);
            EXPECT_EQ(h.platform().messages[0].text, MessageText(c.message));
            EXPECT_EQ(h.platform().messages[0].icon, c.icon);
            EXPECT_EQ(h.platform().messages[0].title, "VantrelCDR");
        }
        // On every row the document is left as it was: same layers, the original mark shape, no
        // export call and no job file.
        const json doc = h.Document();
        EXPECT_EQ(LayerNames(doc), LayerNames(c.page));
        EXPECT_EQ(ShapeNames(LayerNamed(doc, "MarkLayer")), (std::vector<std::string>{"MarkLine"}));
        EXPECT_TRUE(ArgsOf(h, "HostDocument.Export").empty());
        EXPECT_FALSE(h.Exists(job));
        // Only the two export procedures scan the layers before giving up, and the scan leaves
        // every layer's output off.
        if (c.proc == Proc::ExportCutLine || c.proc == Proc::ExportCutLineParts) {
            // The scan has switched every layer off by then.
            for (const auto& layer : doc["layers"]) EXPECT_FALSE(layer["output"].get<bool>()) << layer["name"];
        }
    }
}

TEST(LayerOutputs, SingleMarkJobCarriesTheHandedShapeUnderItsFrameLines) {
    struct Case {
        int line;
        std::function<void()> output;
        const char* contourLayer;
        const char* handedShape;
        std::string exported;  // the stand-in's HPGL of the handed shape
    };
    // Each output hands over the first shape of its own layer, so the job carries that shape's
    // HPGL.
    const Case kCases[] = {
        {__LINE__, OutCutLinedata, "CutLineLayer", "CutLine", BoxHpgl(10, 30, 40, 50)},
        {__LINE__, OutImLinedata, "ImfileLayer", "Imported", BoxHpgl(1, 2, 3, 4)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Loaded run(ContourPage());
        Harness& h = run.h;
        // Setting the language key to "EN" here lets the end of the test show which output changes
        // it.
        WriteIniString("SYS", "LANG", "EN");
        // An arbitrary part count; it must come out unchanged, because the single-mark road leaves
        // it alone.
        PartCount = 7;

        c.output();

        const std::string job = h.ReadFile(h.WorkFile("VantrelPro1.tmp"));
        // The frame header overwrites the first 29 characters of the exported HPGL in place. The
        // job is the header plus the export from character 29 on, so it keeps the export's length.
        EXPECT_EQ(job, kFrameHeader + c.exported.substr(kFrameHeader.size()));
        // Only the handed shape is selected before the export.
        EXPECT_EQ(ArgsOf(h, "HostDocument.SelectShapes"), (std::vector<json>{{std::string("HostShape ") + c.handedShape}}));
        // The export goes to the fixed job path in the work folder, with an options object and no
        // further argument.
        EXPECT_EQ(ArgsOf(h, "HostDocument.Export"),
                  (std::vector<json>{{R"(C:\Temp\\VantrelCDR-CUT-8.4.1\VantrelPro1.tmp)", 1281, 0, "HostExportOptions", nullptr}}));
        // A fresh options object of the build's class; nothing set on it.
        EXPECT_EQ(ArgsOf(h, "CoCreateInstance").back(), (json{h.build().exportOptionsClass}));
        EXPECT_TRUE(Entries(h, "HostApplication.ExportOptions").empty());
        EXPECT_TRUE(Entries(h, "HostExportOptions.EnableOption").empty());
        // Keeps every export-filter call in order, with its arguments or an empty array.
        std::vector<json> filter;
        for (const auto& entry : h.Log())
            if (entry["op"].get<std::string>().rfind("HostExportFilter.", 0) == 0)
                filter.push_back({entry["op"], entry.value("args", json::array())});
        // The filter gets a scale, plotter units, curve resolution and two switches, then Finish,
        // in exactly this order.
        const std::vector<json> expectedFilter = {
            {"HostExportFilter.ScaleFactor", {100.0}},      {"HostExportFilter.PlotterUnits", {1016}},
            {"HostExportFilter.CurveResolution", {0.0004}}, {"HostExportFilter.RemoveHiddenLines", {false}},
            {"HostExportFilter.AutomaticWeld", {false}},    {"HostExportFilter.Finish", json::array()},
        };
        EXPECT_EQ(filter, expectedFilter);

        const json doc = h.Document();
        // Afterwards only "MarkLayer" has output on.
        for (const auto& layer : doc["layers"])
            EXPECT_EQ(layer["output"].get<bool>(), layer["name"] == "MarkLayer") << layer["name"];
        // Exactly one program is started: the single-part sender, with no arguments and a normal
        // focused window.
        ASSERT_EQ(h.platform().started.size(), 1u);
        EXPECT_EQ(h.platform().started[0].program, h.AppFile("VantrelPro.exe"));
        EXPECT_EQ(h.platform().started[0].arguments, "");
        EXPECT_EQ(h.platform().started[0].mode, ShowMode::NormalFocus);
        // The length and width keys match the frame's 2400 height and 2800 width in the header.
        EXPECT_EQ(IniValue(h, "ADVANCE", "LENGTH"), "2400");
        EXPECT_EQ(IniValue(h, "ADVANCE", "WIDTH"), "2800");
        // The single-mark road writes no part-count key.
        EXPECT_EQ(IniValue(h, "PLT", "NUM"), "");
        EXPECT_EQ(PartCount, 7);
        EXPECT_TRUE(h.platform().messages.empty());
    }
    // Only the cut-line output rewrites the language key at its end.
    Loaded run(ContourPage());
    WriteIniString("SYS", "LANG", "EN");
    OutCutLinedata();
    EXPECT_EQ(IniValue(run.h, "SYS", "LANG"), "CH");
}

TEST(LayerOutputs, AFailureFromTheExportOnIsReportedAndStartsNoSender) {
    // Renaming the frame shape leaves the mark layer with no "MarkLine" shape.
    json noFrameShape = ContourPage();
    noFrameShape["layers"][2]["shapes"][0]["name"] = "MarkLine1";
    json finishFails = ContourPage();
    finishFails["fail"] = json::parse(R"([{"op": "HostExportFilter.Finish"}])");
    json handOverFails = ContourPage();
    handOverFails["fail"] = json::parse(R"([{"op": "HostDocument.SelectShapes"}])");
    struct Case {
        int line;
        json page;
    };
    // The cases cover no mark layer, no frame shape, a failing filter finish and a failing
    // hand-over.
    const Case kCases[] = {
        {__LINE__, Without(ContourPage(), "MarkLayer")},
        {__LINE__, noFrameShape},
        {__LINE__, finishFails},
        {__LINE__, handOverFails},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Loaded run(c.page);
        Harness& h = run.h;

        // Every case is caught inside the output: one critical message 18 is shown and no sender
        // starts.
        EXPECT_NO_THROW(OutCutLinedata());

        ASSERT_EQ(h.platform().messages.size(), 1u);
        EXPECT_EQ(h.platform().messages[0].text, MessageText(18));
        EXPECT_EQ(h.platform().messages[0].icon, MessageIcon::Critical);
        EXPECT_TRUE(h.platform().started.empty());
    }
}

TEST(LayerOutputs, TMarkShapesChooseTheRoad) {
    struct Case {
        int line;
        std::vector<std::string> names;  // shapes on "Layer 1" beside "Art"
        int32_t marks;
    };
    // Only the exact, case-sensitive name "TMark" counts. Near misses count zero, and the mixed
    // row counts 1.
    const Case kCases[] = {
        {__LINE__, {"TMark", "TMark", "TMark"}, 3},
        {__LINE__, {"tmark", "TMARK", "TMark1", "TMarks", " TMark"}, 0},
        {__LINE__, {"TMark", "tmark"}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        json page = ContourPage();
        // Each extra shape sits on "Layer 1" beside "Art" and carries a small box.
        for (const auto& name : c.names)
            page["layers"][0]["shapes"].push_back({{"name", name}, {"box", {0, 20, 1, 21}}});
        Loaded run(page);
        Harness& h = run.h;
        PartCount = 7;

        OutCutLinedata();

        EXPECT_EQ(TMarkCount, c.marks);
        ASSERT_EQ(h.platform().started.size(), 1u);
        // With no marks, the single-part road runs: the part count stays 7 and no part keys are
        // written.
        if (c.marks == 0) {
            EXPECT_EQ(h.platform().started[0].program, h.AppFile("VantrelPro.exe"));
            EXPECT_EQ(PartCount, 7);
            EXPECT_EQ(IniValue(h, "PLT", "NUM"), "");
            EXPECT_EQ(IniValue(h, "PLT", "Delete"), "");
            continue;
        }
        // Each mark adds one part: 3 marks give 4 parts, so the part count and both keys read "4".
        const int32_t parts = c.marks + 1;
        EXPECT_EQ(h.platform().started[0].program, h.AppFile("VantrelCDR-Multi.exe"));
        EXPECT_EQ(h.platform().started[0].arguments, "");
        EXPECT_EQ(PartCount, parts);
        EXPECT_EQ(IniValue(h, "PLT", "NUM"), std::to_string(parts));
        EXPECT_EQ(IniValue(h, "PLT", "Delete"), std::to_string(parts));
        // The multi-part road exports to "MS.plt" instead of the single job file.
        EXPECT_EQ(ArgsOf(h, "HostDocument.Export"),
                  (std::vector<json>{{R"(C:\Temp\\VantrelCDR-CUT-8.4.1\MS.plt)", 1281, 0, "HostExportOptions", nullptr}}));
        EXPECT_EQ(ArgsOf(h, "HostDocument.SelectShapes"), (std::vector<json>{{"HostShape CutLine"}}));
        // No position line on this road: "MS.plt" is the export as it came.
        EXPECT_EQ(h.ReadFile(h.WorkFile("MS.plt")), BoxHpgl(10, 30, 40, 50));
        // The 2400 height is split by integer division. With 4 parts each is 600 high, and part k
        // starts at 400 + 600·(k−1): part 2's trailer is "TB2800,600,2400,1000;".
        const int partHeight = 2400 / parts;
        for (int k = 1; k <= parts; ++k) {
            const std::string trailer = "TB2800," + std::to_string(partHeight) + ",2400," +
                                        std::to_string(400 + partHeight * (k - 1)) + ";\r\nSB0;\r\n";
            // The parts are files f1.plt to fN.plt in the work folder, and each ends with its own
            // trailer.
            const std::string part = h.ReadFile(h.WorkFile("f" + std::to_string(k) + ".plt"));
            ASSERT_GE(part.size(), trailer.size()) << k;
            EXPECT_EQ(part.substr(part.size() - trailer.size()), trailer) << k;
        }
        // Unlike the single-mark road, the contour layer ends with output on and "MarkLayer" off.
        const json doc = h.Document();
        EXPECT_TRUE(OutputOf(doc, "CutLineLayer"));
        EXPECT_FALSE(OutputOf(doc, "MarkLayer"));
        EXPECT_FALSE(OutputOf(doc, "Layer 1"));
        EXPECT_FALSE(OutputOf(doc, "ImfileLayer"));
    }
}

TEST(LayerOutputs, MissingContourOnTheMultiPartRoadSendsNothingAndTouchesNoPartFile) {
    json page = ContourPage();
    page["layers"][1]["shapes"] = json::array();
    // One "TMark" sends the run down the multi-part road while the contour layer is empty.
    page["layers"][0]["shapes"].push_back(json::parse(R"({"name": "TMark", "box": [0, 20, 1, 21]})"));
    Loaded run(page);
    Harness& h = run.h;
    // A part file left by an earlier job, used to show that it is neither trailed nor replaced.
    h.WriteFile(h.WorkFile("f2.plt"), "PU0,0;PD9,9;");

    // Here the failure escapes as a ProgramError, after an exclamation message rather than the
    // critical one.
    EXPECT_THROW(OutCutLinedata(), ProgramError);

    ASSERT_EQ(h.platform().messages.size(), 1u);
    EXPECT_EQ(h.platform().messages[0].text, MessageText(18));
    EXPECT_EQ(h.platform().messages[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(ArgsOf(h, "HostDocument.Export").empty());
    EXPECT_TRUE(h.platform().started.empty());
    // An earlier job's part file gets no trailer; none is made.
    EXPECT_EQ(h.ReadFile(h.WorkFile("f2.plt")), "PU0,0;PD9,9;");
    EXPECT_FALSE(h.Exists(h.WorkFile("f1.plt")));
}

TEST(LayerOutputs, TwoClassBuildsHandTheShapeOverThroughTheFirstClass) {
    // Build "X8" is used as a two-class build. AppClassCalls labels each application call by
    // whether it went to the build's first class.
    HarnessOptions x8;
    x8.build = "X8";
    Loaded run(ContourPage(), x8);

    OutCutLinedata();

    // Only the shape hand-over and the frame lines go through the first class; every other call
    // goes through the second.
    const std::vector<std::string> expected = {
        "HostApplication.ActivePage second",      // "TMark" count
        "HostApplication.ActivePage second",      // select the contour
        "HostApplication.ActivePage second",      // layer scan
        "HostApplication.ActiveDocument second",  // preamble
        "HostApplication.ActivePage second",      // contour layer on
        "HostApplication.ActivePage second",      // "MarkLayer" off
        "HostApplication.ActivePage first",       // the shape handed over
        "HostApplication.ActiveDocument second",  // SelectShapes
        "HostApplication.ActiveDocument second",  // Export
        "HostApplication.ActiveDocument first",   // frame lines: preamble
        "HostApplication.ActivePage first",       // frame lines: six edges
        "HostApplication.ActivePage first",
        "HostApplication.ActivePage first",
        "HostApplication.ActivePage first",
        "HostApplication.ActivePage first",
        "HostApplication.ActivePage first",
        "HostApplication.ActivePage second",  // contour layer off
        "HostApplication.ActivePage second",  // "MarkLayer" on
    };
    EXPECT_EQ(AppClassCalls(run.h), expected);
}

TEST(CreateMarks, TwoClassBuildsMakeTheCurveForTheFirstClassDocument) {
    // Build "X7" is used as a two-class build.
    HarnessOptions x7;
    x7.build = "X7";
    Loaded run(Without(ContourPage(), "MarkLayer"), x7);

    CreateMarks();

    // Only the curve's document is taken from the first class. The curve itself is still created
    // on the second.
    const std::vector<std::string> expected = {
        "HostApplication.ActivePage second",      // contour scan
        "HostApplication.ActiveLayer second",     // remembered layer
        "HostApplication.ActiveDocument second",  // preamble
        "HostApplication.ActivePage second",      // position
        "HostApplication.ActivePage second",      // size
        "HostApplication.ActivePage second",      // old "MarkLayer"
        "HostApplication.ActivePage second",      // new "MarkLayer"
        "HostApplication.ActiveDocument first",   // the curve's document
        "HostApplication.CreateCurve second",
        "HostApplication.ActiveLayer second",  // the curve shape
        "HostApplication.ActivePage second",   // reactivation
    };
    EXPECT_EQ(AppClassCalls(run.h), expected);
}

TEST(CreateImfileLayer, LeavesOneEmptyActiveImportLayer) {
    json page = ContourPage();
    // An import layer is put at the front, so the page has one at each end.
    page["layers"].insert(page["layers"].begin(),
                          json::parse(R"({"name": "ImfileLayer", "shapes": [{"name": "Old", "box": [0,0,1,1]}]})"));
    Loaded run(page);

    CreateImfileLayer();

    const json doc = run.h.Document();
    // Both old import layers are deleted, as the two Delete calls show, and one empty import layer
    // is added last and made active.
    EXPECT_EQ(LayerNames(doc), (std::vector<std::string>{"Layer 1", "CutLineLayer", "MarkLayer", "ImfileLayer"}));
    EXPECT_TRUE(LayerNamed(doc, "ImfileLayer")["shapes"].empty());
    EXPECT_EQ(doc["activeLayer"], "ImfileLayer");
    EXPECT_EQ(Entries(run.h, "HostLayer.Delete").size(), 2u);
}

}  // namespace
}  // namespace vantrel::testing
