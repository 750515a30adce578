// Registration marks drawn around a contour layer, and the outputs of a
// single layer ("CutLineLayer", "ImfileLayer") with its mark frame.
//
// In the X7 and X8 builds each statement below starts from the application
// class that the host binding assigns to its procedure: GetCutline,
// OutCutLinedata, CreateImfileLayer and OutImLinedata use the second class
// throughout; CreateMarks and the layer exports use the second class except
// for the one chain marked "first class" where it is written.
#include "output/LayerOutputs.h"

#include <cstdint>
#include <string>

#include "host/HostSession.h"
#include "output/Cutout.h"
#include "output/MarkOutput.h"
#include "platform/Errors.h"
#include "platform/Platform.h"
#include "segment/DIVSegment.h"
#include "settings/ModuleIni.h"

namespace vantrel {

namespace {

constexpr int32_t kRangeHandedShape = 0;

// Arm length of each L-shaped mark, and how far its corner lies outside the
// contour's box, in millimetres.
constexpr double kMarkArmMm = 20.0;

constexpr int kMsgNoContourForMarks = 15;
constexpr int kMsgOutputFailed = 18;

// The layer exports differ only in the contour layer, in which of its shapes
// is handed to the document, and in what follows the export.
struct LayerExport {
    const char* contourLayer;
    HostItemKey handedShape;
};

const LayerExport kCutLineExport{"CutLineLayer", std::string("CutLine")};
const LayerExport kImfileExport{"ImfileLayer", kFirstShape};

HostRef<HostLayer> PageLayer(const HostRef<HostApplication>& app, const std::string& name) {
    return app->ActivePage()->Layers()->Item(name);
}

// True when a layer of this exact name holds at least one shape. Every layer
// is visited and both its name and its shape count are read; the walk does
// not stop at a match. With switchFlags, the matching layers' output flags
// are switched on and every other layer's off, as a layer export needs.
bool ScanForNonEmptyLayer(const std::string& name, bool switchFlags) {
    bool found = false;
    auto layers = SecondApp()->ActivePage()->Layers()->NewEnum();
    while (HostRef<HostLayer> layer = layers->Next()) {
        const bool named = layer->Name() == name;
        const bool match = layer->Shapes()->Count() > 0 && named;
        if (match) found = true;
        if (switchFlags) layer->SetOutputFlag(match);
    }
    return found;
}

// What the three layer exports share, up to the finished export: false when
// no non-empty contour layer exists (message 18 shown). Host and file errors
// pass on.
bool ExportContourLayer(const LayerExport& job, const std::string& path) {
    if (!ScanForNonEmptyLayer(job.contourLayer, true)) {
        ShowMessage(kMsgOutputFailed, MessageIcon::Exclamation);
        return false;
    }
    ApplyDocumentPreamble(*SecondApp());
    PageLayer(SecondApp(), job.contourLayer)->SetOutputFlag(true);
    PageLayer(SecondApp(), "MarkLayer")->SetOutputFlag(false);
    {
        // First class: the shape handed over, held for the one call.
        HostRef<HostShape> handed =
            PageLayer(FirstApp(), job.contourLayer)->Shapes()->Item(job.handedShape);
        SecondApp()->ActiveDocument()->SelectShapes(handed.get());
    }
    HostRef<HostExportOptions> options = NewExportOptions();
    HostRef<HostExportFilter> filter = SecondApp()->ActiveDocument()->Export(
        path, kPltFilter, kRangeHandedShape, options.get(), nullptr);
    PutPltSettingsAndFinish(*filter, 0.0004);
    return true;
}

// The single-mark layer exports: export, mark-frame lines at the start of
// the job file, then only "MarkLayer" left on. Any failure is reported here
// and answered with false, so that no sender is started on a broken job.
bool ExportSingleMarkLayer(const LayerExport& job, const std::string& path) {
    try {
        if (!ExportContourLayer(job, path)) return false;
        WriteMarkHeader(path);
        PageLayer(SecondApp(), job.contourLayer)->SetOutputFlag(false);
        PageLayer(SecondApp(), "MarkLayer")->SetOutputFlag(true);
        return true;
    } catch (const ProgramError&) {
        ShowMessage(kMsgOutputFailed, MessageIcon::Critical);
        return false;
    }
}

struct Point {
    double x, y;
};

// One L-shaped mark: its outer arm end, its corner, its inner arm end.
struct Mark {
    Point first, corner, last;
};

}  // namespace

void GetCutline() {
    ApplyDocumentPreamble(*SecondApp());
    // Only proves that the contour "CutLine" exists; a missing one ends here.
    double x = 0, y = 0, w = 0, h = 0;
    PageLayer(SecondApp(), "CutLineLayer")->Shapes()->Item(std::string("CutLine"))->GetPosition(x, y);
    PageLayer(SecondApp(), "CutLineLayer")->Shapes()->Item(std::string("CutLine"))->GetSize(w, h);
    CreateMarks();
}

void CreateMarks() {
    if (!ScanForNonEmptyLayer("CutLineLayer", false)) {
        ShowMessage(kMsgNoContourForMarks, MessageIcon::Exclamation);
        return;
    }
    const std::string activeLayer = SecondApp()->ActiveLayer()->Name();
    ApplyDocumentPreamble(*SecondApp());

    // Top-left corner and size of the contour's box (Y grows upward).
    double x = 0, y = 0, w = 0, h = 0;
    PageLayer(SecondApp(), "CutLineLayer")->Shapes()->Item(kFirstShape)->GetPosition(x, y);
    PageLayer(SecondApp(), "CutLineLayer")->Shapes()->Item(kFirstShape)->GetSize(w, h);

    {
        auto layers = SecondApp()->ActivePage()->Layers()->NewEnum();
        while (HostRef<HostLayer> layer = layers->Next()) {
            if (layer->Name() == "MarkLayer") {
                layer->Delete();
                break;
            }
        }
    }
    SecondApp()->ActivePage()->CreateLayer("MarkLayer")->Activate();

    const double d = kMarkArmMm;
    const Mark marks[4] = {
        {{x, y + d}, {x - d, y + d}, {x - d, y}},                  // top left
        {{x + w, y + d}, {x + w + d, y + d}, {x + w + d, y}},      // top right
        {{x + w + d, y - h}, {x + w + d, y - h - d}, {x + w, y - h - d}},  // bottom right
        {{x, y - h - d}, {x - d, y - h - d}, {x - d, y - h}},      // bottom left
    };
    {
        // First class: the document the curve is made for.
        HostRef<HostCurve> curve = SecondApp()->CreateCurve(FirstApp()->ActiveDocument().get());
        for (const Mark& mark : marks) {
            HostRef<HostSubPath> path = curve->CreateSubPath(mark.first.x, mark.first.y);
            path->AppendLine(mark.corner.x, mark.corner.y, 0);
            path->AppendLine(mark.last.x, mark.last.y, 0);
        }
        HostRef<HostShape> frame = SecondApp()->ActiveLayer()->CreateCurveShape(curve.get());
        curve.reset();
        frame->SetName("MarkLine");
        frame->Outline()->SetWidth(0.0);
    }
    PageLayer(SecondApp(), activeLayer)->Activate();
}

bool ExportCutLine(const std::string& path) { return ExportSingleMarkLayer(kCutLineExport, path); }

bool ExportImfileLayer(const std::string& path) { return ExportSingleMarkLayer(kImfileExport, path); }

namespace {
// False when there was no contour to export (message 18 shown).
bool ExportCutLinePartsJob() {
    if (!ExportContourLayer(kCutLineExport, MultiJobPath())) return false;
    DivideSegments();
    return true;
}
}  // namespace

void ExportCutLineParts() { ExportCutLinePartsJob(); }

void OutCutLinedata() {
    TMarkCount = 0;
    {
        auto shapes = SecondApp()->ActivePage()->Shapes()->NewEnum();
        while (HostRef<HostShape> shape = shapes->Next()) {
            if (shape->Name() == "TMark") ++TMarkCount;
        }
    }
    if (TMarkCount == 0) {
        PageLayer(SecondApp(), "CutLineLayer")->Shapes()->Item(kFirstShape)->Select();
        if (ExportCutLine(SingleJobPath())) StartSender(kSingleSender);
    } else {
        // The multi-part sender starts only on part files this run wrote
        // whole; a missing contour has had its message 18 already.
        SendOrReport([] {
            PartCount = TMarkCount + 1;
            const std::string parts = std::to_string(PartCount);
            WriteJobKey("PLT", "NUM", parts);
            WriteJobKey("PLT", "Delete", parts);
            if (!ExportCutLinePartsJob()) throw JobNotWritten(true);
            FinishPartFiles();
            StartSender(kMultiSender);
        });
    }
    InitLanguage();
}

void CreateImfileLayer() {
    {
        auto layers = SecondApp()->ActivePage()->Layers()->NewEnum();
        while (HostRef<HostLayer> layer = layers->Next()) {
            if (layer->Name() == "ImfileLayer") layer->Delete();
        }
    }
    SecondApp()->ActivePage()->CreateLayer("ImfileLayer")->Activate();
}

void OutImLinedata() {
    PageLayer(SecondApp(), "ImfileLayer")->Shapes()->Item(kFirstShape)->Select();
    if (ExportImfileLayer(SingleJobPath())) StartSender(kSingleSender);
}

}  // namespace vantrel
