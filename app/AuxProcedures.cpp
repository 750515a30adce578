// Procedures of the toolbar window that no control invokes: the mark-header
// file of the application folder, a small nudge of "MarkLine1", a selection
// probe, a test shape, closing the window, and two empty procedures.
//
// In the X7 and X8 builds, BuildMarkHeaderFile and ShiftMarkLine1 start their
// chains from the second application class; ProbeSelection and DrawTestShape
// from the first.
#include "app/AuxProcedures.h"

#include <cstdint>
#include <string>

#include "host/HostSession.h"
#include "output/Cutout.h"
#include "platform/Errors.h"
#include "platform/Platform.h"
#include "view/ToolbarView.h"

namespace vantrel {

namespace {

std::string AppFolderFile(const std::string& name) { return Sys().AppFolder() + "\\" + name; }

HostRef<HostShapeRange> MarkLayerShapes() {
    return SecondApp()->ActivePage()->Layers()->Item(std::string("MarkLayer"))->Shapes()->All();
}

}  // namespace

void BuildMarkHeaderFile() {
    const std::string header = AppFolderFile("VantrelPro4.tmp");
    const std::string body = AppFolderFile("VantrelPro3.tmp");
    if (Sys().FileExists(header)) Sys().RemoveFile(header);
    if (!Sys().FileExists(body)) return;

    ApplyDocumentPreamble(*SecondApp());
    const double left = MarkLayerShapes()->LeftX();
    const double right = MarkLayerShapes()->RightX();
    const double bottom = MarkLayerShapes()->BottomY();
    const double top = MarkLayerShapes()->TopY();
    const double widthPlu = (right - left) * kUnitsPerMm;
    const double heightPlu = (top - bottom) * kUnitsPerMm;

    // The body is read before anything is written, and the new file is
    // written in one go, so that an unreadable body leaves no header file
    // that holds only its first line.
    const std::string content = Sys().ReadAll(body);
    Sys().OverwriteStart(header, "TB" + FloorText(widthPlu) + "," + FloorText(heightPlu) +
                                     ";CT1;\r\n" + content + "\r\n");
}

// Deliberately without the document preamble: the offsets are in whatever
// units the document is set to.
void ShiftMarkLine1() {
    SecondApp()
        ->ActivePage()
        ->Layers()
        ->Item(std::string("MarkLayer"))
        ->Shapes()
        ->Item(std::string("MarkLine1"))
        ->MoveBy(0.1, -0.1);
}

void ProbeSelection() {
    FirstApp()->SelectionRange();
    FirstApp()->ActiveDocument()->ProbeObject();
}

void DrawTestShape() {
    SkipStep([] {
        FirstApp()->ActiveLayer()->CreateTestShape(-118.1882, 14.9605, 3.5905, -2.6929, 90.0, 90.0, 0);
    });
    HostRef<HostShapeRange> selection;
    SkipStep([&] { selection = FirstApp()->SelectionRange(); });
    // Without a selection there is nothing to colour or delete; the colour
    // is still asked for, as the step would.
    SkipStep([&] {
        HostRef<HostColor> cyan = FirstApp()->CreateColor(100, 0, 0, 0);
        if (selection) selection->ApplyColor(cyan.get());
    });
    SkipStep([&] {
        if (selection) selection->Delete();
    });
}

void CloseToolbar() { Toolbar().Unload(); }

void DoNothing() {}

void DoNothingTwoArgs(int32_t, int32_t) {}

}  // namespace vantrel
