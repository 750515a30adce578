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

// The preparation of the cut job: flags, measuring state, sizes, sender test
// and export. False when the sender program is missing (message 21 shown,
// nothing exported). Host steps before the export are skipped when they
// fail; sizes that were not written and a failed export pass on, since the
// sender must not get an earlier job's sizes or file.
bool PrepareCutJob();

// The button and the hidden menu item run this one command. Chains start
// from the first application class. One handler for the whole run: the
// no-document text when the very first host access failed, the cut-failure
// text when a failure came between the busy look and the sender's start.
void CutOutputCommand() {
    bool selectionRead = false;
    bool sending = false;
    try {
        const int32_t count = FirstApp()->SelectionRange()->Count();
        selectionRead = true;
        if (count > 0) {
            BeforeSend();
            sending = true;
            if (!PrepareCutJob()) {
                // Message 21 has told the user; the earlier job stays as it was.
                AfterSend();
                return;
            }
            WriteDbCommand(SingleJobPath());
            if (Sys().FileExists(SingleJobPath())) StartSender(kSingleSender);
            sending = false;
            AfterSend();
        } else {
            ShowText(kSelectRequest, MessageIcon::Exclamation);
        }
        ResetOutputFlagsAfterOutput(FirstApp);
    } catch (const ProgramError&) {
        if (!selectionRead) ShowText(kNoDocumentText, MessageIcon::Exclamation);
        else if (sending) ShowText(kCutFailedText, MessageIcon::Exclamation);
        AfterSend();
    }
}

bool PrepareCutJob() {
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
    const bool sized = WriteSelectionSizeStepwise(FirstApp);

    if (SenderMissing(kSingleSender)) {
        ShowMessage(21, MessageIcon::Exclamation);
        return false;
    }
    if (!sized) throw JobNotWritten(false);
    ExportPlt(SingleJobPath());
    return true;
}

}  // namespace

void RunCutOutput() { CutOutputCommand(); }

void RunCutOutputMenu() { CutOutputCommand(); }

// Chains start from the first application class. Never passes an error to
// its caller.
void ExportSelectionForCut() { SkipStep([] { PrepareCutJob(); }); }

void CallExportSelectionForCut() { ExportSelectionForCut(); }

}  // namespace vantrel
