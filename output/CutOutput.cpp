// The cut output of the toolbar's main button: export the selection as a plot
// file into the work folder, put the position line over its first bytes and
// hand it to the single sender program.
#include "output/CutOutput.h"

#include <string>

#include "host/HostSession.h"
#include "output/Cutout.h"
#include "platform/Errors.h"
#include "platform/Platform.h"
#include "settings/ModuleIni.h"
#include "view/ToolbarView.h"

namespace vantrel {

namespace {

const char* const kSelectRequest =
    "请选择操作对象：选中要切割输出的图形，可查看帮助中视频：如何直接将图像切割输出？";

// The button and the hidden menu item run this one command. Chains start
// from the first application class. One handler for the whole run: the
// no-document text only when the very first host access failed.
void CutOutputCommand() {
    bool selectionRead = false;
    try {
        const int32_t count = FirstApp()->SelectionRange()->Count();
        selectionRead = true;
        if (count > 0) {
            BeforeSend();
            ExportSelectionForCut();
            WriteDbCommand(SingleJobPath());
            if (Sys().FileExists(SingleJobPath())) StartSender(kSingleSender);
            AfterSend();
        } else {
            ShowText(kSelectRequest, MessageIcon::Exclamation);
        }
        ResetOutputFlagsAfterOutput(FirstApp);
    } catch (const ProgramError&) {
        if (!selectionRead) ShowText(kNoDocumentText, MessageIcon::Exclamation);
        AfterSend();
    }
}

}  // namespace

void RunCutOutput() { CutOutputCommand(); }

void RunCutOutputMenu() { CutOutputCommand(); }

// Chains start from the first application class. Every failing step is
// skipped and the next one runs, so nothing here reaches the caller.
void ExportSelectionForCut() {
    std::string activeLayer;
    SkipStep([&] { activeLayer = FirstApp()->ActiveShape()->Layer()->Name(); });
    SkipStep([&] { FirstApp()->ActivePage()->Layers()->Item(activeLayer)->SetOutputFlag(true); });

    // The registration-mark shape keeps its layer out of the export and ends
    // the walk; a shape whose name cannot be read is taken for it.
    SkipStep([&] {
        auto shapes = FirstApp()->SelectionRange()->NewEnum();
        while (HostRef<HostShape> shape = shapes->Next()) {
            std::string name;
            const bool named = SkipStep([&] { name = shape->Name(); });
            if (!named || name == "MarkLine") {
                SkipStep([&] { shape->Layer()->SetOutputFlag(false); });
                break;
            }
            SkipStep([&] { shape->Layer()->SetOutputFlag(true); });
        }
    });

    ApplyDocumentPreambleStepwise(FirstApp);
    WriteSelectionSizeStepwise(FirstApp);

    if (SenderMissing(kSingleSender)) {
        ShowMessage(21, MessageIcon::Exclamation);
        return;
    }
    SkipStep([&] { ExportPlt(SingleJobPath()); });
}

void CallExportSelectionForCut() { ExportSelectionForCut(); }

}  // namespace vantrel
