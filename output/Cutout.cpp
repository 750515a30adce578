// Module Cutout: the plot-file export of the selection and the position line
// that the cutter reads first, plus the small steps every output command
// shares.
#include "output/Cutout.h"

#include <cmath>
#include <cstdio>

#include "output/MarkOutput.h"
#include "platform/Errors.h"
#include "platform/Platform.h"
#include "segment/DIVSegment.h"
#include "settings/ModuleIni.h"

namespace vantrel {

namespace {
// The range argument that ExportPlt hands to the document's Export; the layer exports pass their
// own value instead.
constexpr int32_t kRangeSelection = 2;
}  // namespace

std::string FloorText(double value) {
    // Adding 0.0 turns a negative zero into zero, so that no "-0" is written.
    const double whole = std::floor(value) + 0.0;
    // Written as a negated range test so that NaN, which fails both comparisons, throws as well;
    // e.g. 12.3 mm times 40 floors to 492 and passes.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) throw ProgramError(err::kOverflow, "Overflow");
    char text[32];
    // The value is already whole, so "%.0f" prints its exact digits with no decimal point.
    std::snprintf(text, sizeof text, "%.0f", whole);
    return text;
}

bool ApplyDocumentPreambleStepwise(AppGetter app) {
    HostRef<HostDocument> document;
    SkipStep([&] { document = app()->ActiveDocument(); });
    if (!document) return false;
    // SkipStep is called before the && on each line, so every put is still tried after an earlier
    // one failed; only the result remembers the failure.
    bool applied = SkipStep([&] { document->SetPreambleRealA(0.0); });
    applied = SkipStep([&] { document->SetPreambleRealB(0.0); }) && applied;
    applied = SkipStep([&] { document->SetPreambleCodeA(3); }) && applied;
    return SkipStep([&] { document->SetPreambleCodeB(3); }) && applied;
}

bool WriteSelectionSizeStepwise(AppGetter app) {
    double bottom = 0.0, top = 0.0, right = 0.0, left = 0.0;
    SkipStep([&] { bottom = app()->SelectionRange()->Shapes()->All()->BottomY(); });
    SkipStep([&] { top = app()->SelectionRange()->Shapes()->All()->TopY(); });
    SkipStep([&] { right = app()->SelectionRange()->Shapes()->All()->RightX(); });
    SkipStep([&] { left = app()->SelectionRange()->Shapes()->All()->LeftX(); });
    // An unreadable edge stays 0, so the key is still written from the others; e.g. top 150 and
    // bottom 50 give (100 × 40), "4000". Both keys are always tried.
    const bool length = SkipStep([&] { WriteJobKey("ADVANCE", "LENGTH", FloorText((top - bottom) * kUnitsPerMm)); });
    const bool width = SkipStep([&] { WriteJobKey("ADVANCE", "WIDTH", FloorText((right - left) * kUnitsPerMm)); });
    return length && width;
}

void WriteJobKey(const std::string& section, const std::string& key, const std::string& value) {
    if (!WriteIniString(section, key, value)) throw FileErrorFor(err::kPathFileAccess, IniFile);
}

void ResetOutputFlagsAfterOutput(AppGetter app) {
    auto layers = app()->ActivePage()->Layers()->NewEnum();
    while (HostRef<HostLayer> layer = layers->Next()) {
        // Only "TraceLayer" is switched off; every other layer, "MarkLayer" included, is switched
        // back on.
        layer->SetOutputFlag(layer->Name() != "TraceLayer");
    }
}

void FinishPartFiles() {
    // A refused division has already shown its own message, so the stop carries told; any other
    // incomplete division leaves message 18 to SendOrReport.
    if (LastDivision != Division::Whole) throw JobNotWritten(LastDivision == Division::Refused);
    if (!WritePartTrailersWhole()) throw JobNotWritten(false);
}

std::string SenderPath(const std::string& fileName) { return Sys().AppFolder() + "\\" + fileName; }

bool SenderMissing(const std::string& fileName) {
    bool present = false;
    // A failing existence test leaves present false, so the sender counts as missing.
    SkipStep([&] { present = Sys().FileExists(SenderPath(fileName)); });
    return !present;
}

void StartSender(const std::string& fileName) {
    Sys().StartProgram(SenderPath(fileName), "", ShowMode::NormalFocus);
}

std::string SingleJobPath() { return WorkFolder + "\\VantrelPro1.tmp"; }
std::string MultiJobPath() { return WorkFolder + "\\" + "MS.plt"; }

void PutPltSettingsAndFinish(HostExportFilter& filter, double curveResolution) {
    filter.ScaleFactor(100.0);
    filter.PlotterUnits(1016);
    filter.CurveResolution(curveResolution);
    filter.RemoveHiddenLines(false);
    filter.AutomaticWeld(false);
    filter.Finish();
}

// Chains start from the first application class.
bool ExportPlt(const std::string& path) {
    // The result is true whenever it returns; every host failure leaves as an exception instead.
    ApplyDocumentPreamble(*FirstApp());
    HostRef<HostExportOptions> options = FirstApp()->ExportOptions();
    options->EnableOption(true);
    HostRef<HostExportFilter> filter =
        FirstApp()->ActiveDocument()->Export(path, kPltFilter, kRangeSelection, options.get(), nullptr);
    PutPltSettingsAndFinish(*filter, 0.0001);
    return true;
}

// Chains start from the first application class. Both edges are read before
// the file is opened, so a failing host read leaves the file untouched.
void WriteDbCommand(const std::string& path) {
    ApplyDocumentPreamble(*FirstApp());
    const double bottom = FirstApp()->SelectionRange()->Shapes()->All()->BottomY();
    const double right = FirstApp()->SelectionRange()->Shapes()->All()->RightX();
    // E.g. right 250.5 and bottom -0.01 give "DB0,0,10020,-1;": -0.4 floors to -1.
    const std::string line = "DB0,0," + FloorText(right * kUnitsPerMm) + "," +
                             FloorText(bottom * kUnitsPerMm) + ";\r\n";
    Sys().OverwriteStart(path, line);
}

}  // namespace vantrel
