// The contour output: a job framed by registration marks. Without "TMark"
// shapes the selection goes out as one plot file with the frame lines to the
// single sender; with them the plot is cut into bands, one part file each,
// for the multi-part sender.
#include "output/ContourOutput.h"

#include <string>

#include "host/HostSession.h"
#include "output/Cutout.h"
#include "output/MarkOutput.h"
#include "platform/Errors.h"
#include "platform/Platform.h"
#include "segment/DIVSegment.h"
#include "settings/ModuleIni.h"
#include "view/ToolbarView.h"

namespace vantrel {

namespace {

const char* const kSelectRequest =
    "请选择操作对象：选中Mark点内图形或者轮廓线，可查看帮助中视频：如何进行自动寻边输出?";

enum class Road { SingleMark, MultiPart };

// The layer of a shape whose name begins with "MarkLine" stays out of a
// single-mark export; on the multi-part road only "MarkLine" itself does.
bool IsMarkShape(const std::string& name, Road road) {
    return road == Road::SingleMark ? name.compare(0, 8, "MarkLine") == 0 : name == "MarkLine";
}

// The preparation both roads share: output flags from the selection, the
// measuring state and the job size. Chains start from the first application
// class; every failing step is skipped, and a failure inside a walk over the
// selection ends that walk. False when the size keys were not written.
bool PrepareContourExport(Road road) {
    SkipStep([] {
        const std::string layer = FirstApp()->ActiveShape()->Layer()->Name();
        FirstApp()->ActivePage()->Layers()->Item(layer)->SetOutputFlag(true);
    });

    SkipStep([road] {
        auto shapes = FirstApp()->SelectionRange()->NewEnum();
        while (HostRef<HostShape> shape = shapes->Next()) {
            if (IsMarkShape(shape->Name(), road)) {
                shape->Layer()->SetOutputFlag(false);
            } else if (road == Road::SingleMark || shape->Layer()->Name() != "MarkLayer") {
                shape->Layer()->SetOutputFlag(true);
            }
        }
    });

    // A selected trace line takes the export over: only the layers whose
    // last selected shape is a "TraceLine" stay on.
    bool traced = false;
    SkipStep([&traced] {
        auto shapes = FirstApp()->SelectionRange()->NewEnum();
        while (HostRef<HostShape> shape = shapes->Next()) {
            if (shape->Name() == "TraceLine") traced = true;
        }
    });
    if (traced) {
        SkipStep([] {
            auto shapes = FirstApp()->SelectionRange()->NewEnum();
            while (HostRef<HostShape> shape = shapes->Next()) {
                shape->Layer()->SetOutputFlag(shape->Name() == "TraceLine");
            }
        });
    }

    ApplyDocumentPreambleStepwise(FirstApp);
    return WriteSelectionSizeStepwise(FirstApp);
}

// The single-mark preparation and export into "VantrelPro1.tmp". Throws
// JobNotWritten when the sender is missing (message 21 shown, nothing
// exported) or the sizes were not written; a failed export passes on.
void CutContourJob() {
    const bool sized = PrepareContourExport(Road::SingleMark);
    if (SenderMissing(kSingleSender)) {
        ShowMessage(21, MessageIcon::Exclamation);
        throw JobNotWritten(true);
    }
    if (!sized) throw JobNotWritten(false);
    ExportPlt(SingleJobPath());
}

// The multi-part preparation, the export into "MS.plt" and the division into
// part files. Throws when the sizes were not written or the export or the
// division failed.
void CutMSContourJob() {
    if (!PrepareContourExport(Road::MultiPart)) throw JobNotWritten(false);
    ExportPlt(MultiJobPath());
    DivideSegments();
}

}  // namespace

// Chains start from the first application class. One handler for the whole
// command; the no-document text only while the opening checks have not read
// the host.
void RunContourOutput() {
    bool started = false;
    try {
        bool found = false;
        auto layers = FirstApp()->ActivePage()->Layers()->NewEnum();
        while (HostRef<HostLayer> layer = layers->Next()) {
            const std::string name = layer->Name();
            const int32_t shapes = layer->Shapes()->Count();
            if (name == "MarkLayer" && shapes > 0) {
                found = true;
                layer->SetOutputFlag(false);
            }
        }
        layers.reset();

        if (found) {
            const int32_t count = FirstApp()->SelectionRange()->Count();
            started = true;
            if (count <= 0) {
                ShowText(kSelectRequest, MessageIcon::Exclamation);
            } else {
                OutTracedata();
            }
        } else {
            started = true;
            ShowMessage(18, MessageIcon::Exclamation);
        }
        ResetOutputFlagsAfterOutput(FirstApp);
    } catch (const ProgramError&) {
        if (!started) ShowText(kNoDocumentText, MessageIcon::Exclamation);
        AfterSend();
    }
}

// Chains start from the first application class. A failing step ends it,
// busy look included, and passes to the caller; from the busy look to the
// sender's start it is reported first (message 18), since nothing was sent.
void OutTracedata() {
    BeforeSend();

    SendOrReport([] {
        TMarkCount = 0;
        {
            auto shapes = FirstApp()->ActivePage()->Shapes()->NewEnum();
            while (HostRef<HostShape> shape = shapes->Next()) {
                if (shape->Name() == "TMark") ++TMarkCount;
            }
        }

        if (TMarkCount == 0) {
            CutContourJob();
            WriteMarkHeader(SingleJobPath());
            if (Sys().FileExists(SingleJobPath())) StartSender(kSingleSender);
        }
        if (TMarkCount > 0) {
            PartCount = TMarkCount + 1;
            WriteJobKey("PLT", "NUM", std::to_string(PartCount));
            WriteJobKey("PLT", "Delete", std::to_string(PartCount));
            CutMSContourJob();
            FinishPartFiles();
            // Only now: the segmented output has read "MS.plt" in full.
            WriteDbCommand(MultiJobPath());
            StartSender(kMultiSender);
        }
    });

    AfterSend();
}

// The single-mark preparation and export into "VantrelPro1.tmp".
void CutContour() { SkipStep([] { CutContourJob(); }); }

// The multi-part preparation, the export into "MS.plt" and, only after an
// export that completed, the division into part files. A failure inside the
// division ends it; this procedure still ends normally.
void CutMSContour() { SkipStep([] { CutMSContourJob(); }); }

// Bound to no control. Passes every failure to its caller.
void RunContourSender() {
    if (!Sys().FileExists(SenderPath(kSingleSender))) {
        ShowMessage(21, MessageIcon::Exclamation);
        return;
    }
    CutContour();
}

// Bound to no control. Chains start from the second application class
// (OutTracedata keeps its own, the first). Failures pass to the caller until
// a trace layer is found; from there each failing step is skipped.
void TraceLayerOutput() {
    bool found = false;
    {
        auto layers = SecondApp()->ActivePage()->Layers()->NewEnum();
        while (HostRef<HostLayer> layer = layers->Next()) {
            const std::string name = layer->Name();
            const int32_t shapes = layer->Shapes()->Count();
            if (name == "TraceLayer" && shapes > 0) {
                found = true;
                layer->SetOutputFlag(true);
            } else {
                layer->SetOutputFlag(false);
            }
        }
    }
    if (!found) {
        ShowMessage(18, MessageIcon::Exclamation);
        InitLanguage();
        return;
    }
    SkipStep([] {
        SecondApp()->ActivePage()->Layers()->Item(std::string("MarkLayer"))->Shapes()->All()->MarkAction();
    });
    SkipStep([] { OutTracedata(); });
    SkipStep([] { InitLanguage(); });
}

}  // namespace vantrel
