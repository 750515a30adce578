// The entry of the segmented plot output: the job file in the work folder,
// the mark frame from the host.
#include "segment/DIVSegment.h"

#include "host/Host.h"
#include "host/HostSession.h"
#include "segment/Segmentation.h"
#include "settings/ModuleIni.h"

namespace vantrel {

void DivideSegments() {
    MarkFrameSource frame;
    // Each edge through its own chain, every object released at the end of
    // its statement.
    frame.topY = [] {
        return FirstApp()->ActivePage()->Layers()->Item("MarkLayer")->Shapes()->Item("MarkLine")->TopY();
    };
    frame.bottomY = [] {
        return FirstApp()->ActivePage()->Layers()->Item("MarkLayer")->Shapes()->Item("MarkLine")->BottomY();
    };
    DivideSegmentsIn(WorkFolder, frame);
}

}  // namespace vantrel
