// Module MarkOutput: the cutter's registration-mark frame lines. "TB" gives
// the frame's width, height and lower-right corner in plotter units, "SB" the
// mark number. The frame is the box of "MarkLine" on "MarkLayer".
#include "output/MarkOutput.h"

#include <cmath>
#include <string>

#include "host/HostSession.h"
#include "output/Cutout.h"
#include "platform/Errors.h"
#include "platform/Platform.h"
#include "settings/ModuleIni.h"

namespace vantrel {

int32_t TMarkCount = 0;

namespace {

enum class Edge { Left, Right, Top, Bottom };

// One edge of the mark frame, through its own look-up from the application
// object (first class).
double FrameEdge(Edge edge) {
    HostRef<HostShape> frame =
        FirstApp()->ActivePage()->Layers()->Item(std::string("MarkLayer"))->Shapes()->Item(std::string("MarkLine"));
    switch (edge) {
        case Edge::Left: return frame->LeftX();
        case Edge::Right: return frame->RightX();
        case Edge::Top: return frame->TopY();
        case Edge::Bottom: return frame->BottomY();
    }
    return 0.0;
}

// The frame in plotter units, unrounded.
struct Frame {
    double width = 0.0;   // (right - left) x 40
    double height = 0.0;  // (top - bottom) x 40
    double right = 0.0;   // right x 40
    double bottom = 0.0;  // bottom x 40
};

// Reads the six edges in the order the frame lines need them. `read` runs
// each read; it decides what a failing read does.
template <class Read>
Frame ReadFrame(Read&& read) {
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0, right2 = 0.0, bottom2 = 0.0;
    read(left, Edge::Left);
    read(right, Edge::Right);
    read(bottom, Edge::Bottom);
    read(top, Edge::Top);
    read(right2, Edge::Right);
    read(bottom2, Edge::Bottom);
    Frame frame;
    frame.width = (right - left) * kUnitsPerMm;
    frame.height = (top - bottom) * kUnitsPerMm;
    frame.right = right2 * kUnitsPerMm;
    frame.bottom = bottom2 * kUnitsPerMm;
    return frame;
}

std::string TbLine(const std::string& width, const std::string& height, const std::string& x,
                   const std::string& y) {
    return "TB" + width + "," + height + "," + x + "," + y + ";\r\n";
}

std::string SbLine(int32_t mark) { return "SB" + std::to_string(mark) + ";\r\n"; }

}  // namespace

// Chains start from the first application class. No handler: the frame is
// read before anything is written, so a missing frame touches no file.
void WriteMarkHeader(const std::string& path) {
    ApplyDocumentPreamble(*FirstApp());
    const Frame frame = ReadFrame([](double& value, Edge edge) { value = FrameEdge(edge); });

    // The sender reads these with the file: a settings file that refuses
    // them ends the job here, before the file is touched.
    WriteJobKey("ADVANCE", "LENGTH", FloorText(frame.height));
    WriteJobKey("ADVANCE", "WIDTH", FloorText(frame.width));

    const std::string tb = TbLine(FloorText(frame.width), FloorText(frame.height),
                                  FloorText(frame.right), FloorText(frame.bottom));
    const int32_t multiMark = ReadIniInt("MARK", "MULTIMARK", 0);
    const int32_t markNumber = ReadIniInt("MARK", "NUM", 0);
    Sys().OverwriteStart(path, tb + SbLine(multiMark == 0 ? 0 : markNumber));
}

// Chains start from the first application class. Every failing step is
// skipped: an unreadable edge stays 0, an unreadable shape name counts as a
// "TMark", and a part file that cannot be opened is passed over.
void WritePartTrailers() { WritePartTrailersWhole(); }

bool WritePartTrailersWhole() {
    // Anything skipped here would leave a frame line the cutter misreads.
    bool whole = ApplyDocumentPreambleStepwise(FirstApp);
    const Frame frame = ReadFrame(
        [&whole](double& value, Edge edge) { whole = SkipStep([&] { value = FrameEdge(edge); }) && whole; });

    int32_t marks = 0;
    whole = SkipStep([&] {
        auto shapes = FirstApp()->ActivePage()->Shapes()->NewEnum();
        while (HostRef<HostShape> shape = shapes->Next()) {
            std::string name;
            const bool named = SkipStep([&] { name = shape->Name(); });
            if (!named || name == "TMark") ++marks;
            whole = named && whole;
        }
    }) && whole;

    const double partHeight = std::floor(frame.height / (static_cast<double>(marks) + 1.0));
    const double y0 = std::floor(frame.bottom);
    std::string width, x;
    // Numbers that overflow give no trailer at all: a part file with "inf" in
    // its frame line is worse than none.
    if (!SkipStep([&] {
            width = FloorText(frame.width);
            x = FloorText(frame.right);
        }))
        return false;
    for (int64_t k = 1; k <= static_cast<int64_t>(TMarkCount) + 1; ++k) {
        whole = SkipStep([&] {
            const std::string trailer =
                TbLine(width, FloorText(partHeight), x, FloorText(y0 + partHeight * static_cast<double>(k - 1))) +
                SbLine(0);
            Sys().Append(WorkFolder + "\\f" + std::to_string(k) + ".plt", trailer);
        }) && whole;
    }
    return whole;
}

}  // namespace vantrel
