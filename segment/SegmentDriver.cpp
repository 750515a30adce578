// The division of a job into bands: the band-length check, the stroke index
// and the part files.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Errors.h"
#include "segment/DIVSegment.h"
#include "segment/Segmentation.h"
#include "settings/ModuleIni.h"

namespace vantrel {

int32_t MarkLineHigh = 0;
int32_t MarkLineLow = 0;
int32_t SegmentLength = 0;
double ValidPartCount = 0;
int32_t CheckedPartCount = 0;
int32_t PrintSegments = 0;
int32_t SkipSegments = 0;
int32_t LastPointIndex = 0;
StrokeIndex StrokeBounds;
int32_t StrokeBoundCount = 0;
WorkPoints PartPoints;

int32_t PartCount = 0;
Division LastDivision = Division::Whole;

namespace {
// What the parts of the running division met; LastDivision is set from them
// when it returns.
bool gRefused = false;
bool gPartFailed = false;

const char kOddBounds[] = "PLT文件有误，请检查文件最后坐标是否是PU动作";

int32_t Fit(int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) Overflow();
    return static_cast<int32_t>(v);
}

SplitJob* gJob = nullptr;

// Makes a division's job the current one for as long as the division runs.
class JobScope {
public:
    explicit JobScope(SplitJob& job) : job_(job), outer_(gJob) { gJob = &job; }
    // Parts still being written ahead (a division that ended early leaves
    // some) read the job: their writers stop before it is no longer current.
    ~JobScope() {
        job_.gPipeline.reset();
        gJob = outer_;
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    SplitJob& job_;
    SplitJob* outer_;
};
}  // namespace

SplitJob& CurrentJob() { return *gJob; }

void Overflow() { throw ProgramError(err::kOverflow, "Overflow"); }

void StopPartWriters() {
    if (gJob) gJob->gPipeline.reset();
}

void ForgetBandWork(SplitJob& job) {
    job.gPipeline.reset();
    job.gPlan = PartPlan();
    job.gBridged = false;
    job.gBridgeFailed = false;
    job.gBridgeFailureNumber = 0;
    job.gBridgeFailureDescription.clear();
}

int32_t CheckedAdd(int32_t a, int32_t b) { return Fit(int64_t{a} + b); }
int32_t CheckedMul(int32_t a, int32_t b) { return Fit(int64_t{a} * b); }


void ReportWriterFailure(const char* procedure, int32_t number, const std::string& description) {
    gPartFailed = true;
    ShowText("Error " + std::to_string(number) + " (" + description + ") in procedure " +
                 procedure + " of Form frmMain",
             MessageIcon::None);
}

void CheckSegmentParams() {
    int32_t extent = Fit(int64_t{MarkLineHigh} - MarkLineLow);
    // The quotient goes through the user's number format and back through a
    // reader that knows only "."; under a decimal comma the fraction is lost
    // before the rounding, as it always was.
    char text[64];
    std::snprintf(text, sizeof text, "%.15G", static_cast<double>(extent) / PartCount);
    std::string shown;
    for (const char* c = text; *c; ++c) {
        if (*c == '.') shown += Sys().DecimalSeparator();
        else shown += *c;
    }
    const int32_t length = RoundToLong(std::strtod(shown.c_str(), nullptr));
    if (length != SegmentLength) {
        // The user changed the number format during the division: what was
        // worked out from the old length (which strokes reach which part,
        // the bridging strokes, the parts written ahead) no longer holds.
        // From here on the parts are written one by one.
        if (gJob) ForgetBandWork(*gJob);
        SegmentLength = length;
    }

    const char* message = nullptr;
    if (SegmentLength == 0) message = "分段长度为0，将不进行分段处理";
    else if (SegmentLength > extent) message = "输入的分段长度大于最大值，将不进行分段处理";
    else if (SegmentLength < extent) ValidPartCount = PartCount;
    else message = "请重新输入分段值";
    if (message) {
        ShowText(message, MessageIcon::None);
        ValidPartCount = 0;
    }
}

void IndexStrokes(int pieces, const SideBySide& run) {
    LastPointIndex = static_cast<int32_t>(PltPen.size()) - 1;
    StrokeBounds.assign(1, 0);
    StrokeBoundCount = 0;
    // A stroke starts or ends only where the pen changes: where it goes down
    // after being up, or up after being down.
    auto bounds = [](char pen, char before) {
        return (pen == kPenDown && before == kPenUp) || (pen == kPenUp && before == kPenDown);
    };
    auto bound = [](int32_t a, char pen) {
        if (pen == kPenUp) return a - 1;
        // Values that 32 bits hold have the same text when they are equal.
        const int32_t x0 = PltX.values[a - 1], x1 = PltX.values[a];
        const int32_t y0 = PltY.values[a - 1], y1 = PltY.values[a];
        const bool narrow = x0 != PointColumn::kWide && x1 != PointColumn::kWide && y0 != PointColumn::kWide &&
                            y1 != PointColumn::kWide;
        const bool samePlace = narrow ? x0 == x1 && y0 == y1
                                      : PltX.SameText(a - 1, PltX, a) && PltY.SameText(a - 1, PltY, a);
        return samePlace ? a : a - 1;
    };
    // Each piece of the changes counts its bounds, then writes them after
    // those of the pieces before.
    const size_t changes = PltPen.Changes();
    pieces = static_cast<int>(std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(pieces), changes / 4096)));
    std::vector<size_t> first(static_cast<size_t>(pieces) + 1, 0);
    auto isBound = [&](size_t change) {
        bool is = false;
        PltPen.ForEachChange(change, change + 1, [&](int32_t, char pen, char before) { is = bounds(pen, before); });
        return is;
    };
    run(pieces, [&](int k) {
        size_t from = changes * k / pieces, n = 0;
        const size_t to = changes * (k + 1) / pieces;
        if (from == 0 && to > 0) n += isBound(from++);
        // Past the first run the runs alternate between two pens, and which
        // of them comes first does not matter to a bound: every later change
        // is one, or none is.
        if (from < to && isBound(from)) n += to - from;
        first[k + 1] = n;
    });
    for (int k = 0; k < pieces; ++k) first[k + 1] += first[k];
    int32_t* const room = StrokeBounds.Append(first[pieces]);
    run(pieces, [&](int k) {
        int32_t* at = room + first[k];
        PltPen.ForEachChange(changes * k / pieces, changes * (k + 1) / pieces, [&](int32_t a, char pen, char before) {
            if (bounds(pen, before)) *at++ = bound(a, pen);
        });
    });
    StrokeBoundCount = static_cast<int32_t>(StrokeBounds.size()) - 1;
    if (StrokeBoundCount % 2 != 0) ShowText(kOddBounds, MessageIcon::None);
}

void CopyPointArray(const PointColumn& source, const PointColumn*& target) {
    // The work copy shares the plot's points: nothing ever writes into them,
    // and the bridging strokes go after them into a list of their own.
    if (target != &source) target = &source;
}

void PrintPart(const std::string& folder) {
    CheckSegmentParams();
    if (ValidPartCount == 0) {
        gRefused = true;
        PartPoints.groups.clear();
        return;
    }
    SplitJob& job = CurrentJob();
    if (!job.gIndexed) {
        // Threads take a while to start: they do so while the index is built.
        StartPartWorkers();
        int pieces;
        const SideBySide run = PartWorkersSideBySide(pieces);
        IndexStrokes(pieces, run);
        job.gIndexed = true;
        // The pens served the index alone, which is built once a job: their
        // memory goes before the parts need theirs, to the plan's lists if
        // those are worked out now.
        job.gListRoom = PltPen.TakeStorage();
        job.gPlotBoundCount = StrokeBoundCount;
    } else {
        StrokeBoundCount = job.gPlotBoundCount;
        if (StrokeBoundCount % 2 != 0) ShowText(kOddBounds, MessageIcon::None);
    }
    CopyPointArray(PltX, PartPoints.x);
    CopyPointArray(PltY, PartPoints.y);
    // (Written only when they change: parts written ahead read them.)
    if (PartPoints.lastPlotIndex != LastPointIndex) PartPoints.lastPlotIndex = LastPointIndex;
    // The copy holds the plot's points only; once the job's bridging
    // strokes are worked out they stay, as every middle part gets them again.
    if (!job.gBridged && !PartPoints.groups.empty()) PartPoints.groups.clear();

    CheckedPartCount = static_cast<int32_t>(ValidPartCount);
    StartPartWriters();
    job.gListRoom = PlainArray<int32_t>();
    job.gReadRoom = Storage();
    auto file = Sys().CreateOutput(folder + "\\f" + std::to_string(PrintSegments) + ".plt");
    if (PrintSegments == 1) {
        PrintFirstPart(*file);
    } else if (PrintSegments == PartCount) {
        PrintSecondPart(*file);
    } else {
        AddPoints();
        Command1_Click(*file);
    }
    file->Close();
}

void DivideSegmentsIn(const std::string& folder, const MarkFrameSource& frame) {
    LastDivision = Division::PartFailed;  // until every part has had its turn
    gRefused = false;
    gPartFailed = false;
    SplitJob job;
    JobScope scope(job);
    ReadPltPoints(folder + "\\MS.plt", &job.gReadRoom);
    MarkLineHigh = RoundToLong(frame.topY() * 40);
    MarkLineLow = RoundToLong(frame.bottomY() * 40);
    const int64_t parts = PartCount;
    for (int64_t b = 1; b <= parts; ++b) {
        PrintSegments = static_cast<int32_t>(b);
        SkipSegments = PrintSegments - 1;
        PrintPart(folder);
    }
    LastDivision = gPartFailed ? Division::PartFailed : gRefused ? Division::Refused : Division::Whole;
}

}  // namespace vantrel
