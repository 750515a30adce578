// The part writers: PrintFirstPart (part 1), PrintSecondPart (the last
// part) and Command1_Click (every part in between).
//
// All three walk strokes the same way; they differ in their borders and in
// the line ends after crossing commands. A part's writer walks only the
// strokes that can reach its band (the others write nothing and read no X),
// so the work grows with the job and not with parts x job.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "app/Procedures.h"
#include "platform/Errors.h"
#include "segment/Segmentation.h"

namespace vantrel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Buffered part-file output. The commands written before a failure must
// reach the file, so the writers flush also when they fail.
class PartOutput {
public:
    explicit PartOutput(OutputFile& file) : file_(file) {
        // One buffer for all the parts of a job: parts are written one at a
        // time, and nothing is allocated per part.
        std::unique_ptr<char[]>& shared = CurrentJob().gPartBuffer;
        if (!shared) shared.reset(new char[kBlock + kCommandRoom]);
        buffer_ = shared.get();
    }
    // Room for one command (at most kCommandRoom bytes); Commit(end) ends it.
    char* Room() { return buffer_ + used_; }
    void Commit(char* end) {
        used_ = static_cast<size_t>(end - buffer_);
        if (used_ >= kBlock) Flush();
    }
    void Put(const std::string& text) {
        for (size_t at = 0; at < text.size(); at += kCommandRoom) {
            size_t n = std::min(text.size() - at, kCommandRoom);
            std::memcpy(Room(), text.data() + at, n);
            Commit(Room() + n);
        }
    }
    void Flush() {
        if (used_ == 0) return;
        size_t n = used_;
        used_ = 0;
        file_.Write(buffer_, n);
    }

    static constexpr size_t kCommandRoom = 128;

private:
    static constexpr size_t kBlock = 1 << 18;
    OutputFile& file_;
    char* buffer_;
    size_t used_ = 0;
};

// The number of decimal digits of u.
template <class Unsigned>
inline int DigitCount(Unsigned u) {
    int n = 1;
    for (;;) {
        if (u < 10) return n;
        if (u < 100) return n + 1;
        if (u < 1000) return n + 2;
        if (u < 10000) return n + 3;
        u /= 10000;
        n += 4;
    }
}

// The digits go straight into the output, from the last one back.
template <class Unsigned>
inline char* PutDigits(char* out, Unsigned u) {
    static const char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* const end = out + DigitCount(u);
    char* first = end;
    while (u >= 100) {
        first -= 2;
        std::memcpy(first, kPairs + 2 * (u % 100), 2);
        u /= 100;
    }
    if (u >= 10) {
        first -= 2;
        std::memcpy(first, kPairs + 2 * u, 2);
    } else {
        *--first = static_cast<char>('0' + u);
    }
    return end;
}

inline char* PutInt(char* out, int64_t v) {
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (v < 0) *out++ = '-';
    // Plot coordinates nearly always fit 32 bits, whose digits come faster.
    return u <= UINT32_MAX ? PutDigits(out, static_cast<uint32_t>(u)) : PutDigits(out, u);
}

inline char* PutCommand(char* out, const char* command, int64_t x, int64_t y) {
    *out++ = command[0];
    *out++ = command[1];
    out = PutInt(out, x);
    *out++ = ',';
    out = PutInt(out, y);
    *out++ = ';';
    return out;
}

// A coordinate as a vertex command writes it: the value read as a number
// and rounded down, as a plain integer.
void AppendVertexValue(std::string& out, double number) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", std::floor(number));
    out += text;
}

// Which side of a part's band a Y lies on: -1 below, 0 inside, 1 above.
// Part 1 has no lower limit, the last part no upper one.
struct Band {
    double lo = -kInf, hi = kInf;
    int32_t loBorder = 0, hiBorder = 0;
    bool lineEnds = false;  // CR LF CR LF after each crossing command
    int Side(double y) const { return y < lo ? -1 : (y > hi ? 1 : 0); }
};

// The plot's own points, read straight from the columns.
struct PlotPoints {
    const PointColumn& x = PltX;
    const PointColumn& y = PltY;
    double X(int32_t i) const { return x.Number(i); }
    double Y(int32_t i) const { return y.Number(i); }
    bool Wide(int32_t i) const { return x.IsWide(i) || y.IsWide(i); }
};

// The work copy: the plot's points and the bridging strokes after them.
struct PartWorkPoints {
    const WorkPoints& pts = PartPoints;
    double X(int32_t i) const { return pts.X(i); }
    double Y(int32_t i) const { return pts.Y(i); }
    bool Wide(int32_t i) const { return pts.IsWideX(i) || pts.IsWideY(i); }
};

class StrokeWalk {
public:
    StrokeWalk(PartOutput& out, const Band& band) : out_(out), band_(band) {}

    // Each point's side is taken once, when the walk first needs it; the
    // order in which values are read (and so where an unreadable one stops
    // the walk) is the walk's own order.
    template <class Points>
    void Walk(const Points& pts, int32_t s, int32_t e) {
        int side = band_.Side(pts.Y(s));
        if (side == 0) Vertex(pts, "PU", s);
        int before = 0;  // side of point j - 1
        bool nextKnown = true;
        int next = side;
        for (int32_t j = s; j <= e; ++j) {
            side = nextKnown ? next : band_.Side(pts.Y(j));
            nextKnown = false;
            if (side != 0) {
                before = side;
                continue;
            }
            if (j - 1 >= s && before != 0) Crossing(pts, j - 1, j, before, "PU", "PD");
            Vertex(pts, "PD", j);
            if (j + 1 <= e) {
                next = band_.Side(pts.Y(j + 1));
                nextKnown = true;
                if (next != 0) Crossing(pts, j, j + 1, next, "PD", "PU");
            }
            before = 0;
        }
    }

private:
    template <class Points>
    void Vertex(const Points& pts, const char* command, int32_t i) {
        if (pts.Wide(i)) {
            std::string text = command;
            AppendVertexValue(text, pts.X(i));
            text += ',';
            AppendVertexValue(text, pts.Y(i));
            text += ';';
            out_.Put(text);
            return;
        }
        out_.Commit(PutCommand(out_.Room(), command, static_cast<int64_t>(pts.X(i)),
                               static_cast<int64_t>(pts.Y(i))));
    }

    // The pair of commands where the segment from p (the earlier point) to
    // q meets the border on `side`.
    template <class Points>
    void Crossing(const Points& pts, int32_t p, int32_t q, int side, const char* first, const char* second) {
        int32_t border = side < 0 ? band_.loBorder : band_.hiBorder;
        double xp = pts.X(p), xq = pts.X(q), yp = pts.Y(p), yq = pts.Y(q);
        int32_t xc = RoundToLong(xp - ((yp - border) * (xp - xq)) / (yp - yq));
        for (const char* command : {first, second}) {
            char* end = PutCommand(out_.Room(), command, xc, border);
            if (band_.lineEnds) {
                for (char c : {'\r', '\n', '\r', '\n'}) *end++ = c;
            }
            out_.Commit(end);
        }
    }

    PartOutput& out_;
    const Band& band_;
};


// The first part whose band can hold `y` (delta -1) or the last one
// (delta 2), one part wider on each side than the division says, which
// absorbs its rounding.
int64_t PartOfY(double y, int32_t parts, int delta) {
    const double limit = 1099511627776.0;  // 2^40, beyond every 32-bit border
    y = std::min(std::max(y, -limit), limit);
    double f = std::floor((y - MarkLineLow) / SegmentLength) + delta;
    return static_cast<int64_t>(std::min(std::max(f, 1.0), static_cast<double>(parts)));
}

void BuildPlan() {
    PartPlan& gPlan = CurrentJob().gPlan;
    gPlan = PartPlan();
    gPlan.built = true;
    const int32_t plotBounds = StrokeBoundCount;  // before any bridging stroke
    gPlan.aligned = plotBounds % 2 == 0;
    if (!gPlan.aligned) return;
    const int32_t parts = PartCount;
    gPlan.plotStrokes = plotBounds / 2;
    gPlan.firstPart.resize(gPlan.plotStrokes);
    gPlan.lastPart.resize(gPlan.plotStrokes);
    gPlan.narrow.resize(gPlan.plotStrokes);
    gPlan.lowY.resize(gPlan.plotStrokes);
    gPlan.highY.resize(gPlan.plotStrokes);
    for (int32_t t = 0; t < gPlan.plotStrokes; ++t) {
        int32_t s = StrokeBounds[2 * t + 1], e = StrokeBounds[2 * t + 2];
        double lo = kInf, hi = -kInf;
        bool everywhere = false;
        bool narrow = s <= e;
        for (int32_t i = s; i <= e; ++i) {
            if (PltX.IsWide(i) || PltY.IsWide(i)) narrow = false;
            if (!PltY.Readable(i)) {
                // Reading it fails in every part, which must then stop here.
                // (The stroke is not narrow, so its range is not needed.)
                everywhere = true;
                break;
            }
            double y = PltY.Number(i);
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        gPlan.narrow[t] = narrow;
        if (gPlan.narrow[t]) {
            gPlan.lowY[t] = static_cast<int32_t>(lo);
            gPlan.highY[t] = static_cast<int32_t>(hi);
        }
        if (everywhere || s > e) {
            gPlan.firstPart[t] = 1;
            gPlan.lastPart[t] = parts;
        } else if (std::abs(lo) < 2147483648.0 && std::abs(hi) < 2147483648.0) {
            // Exactly: the first part whose upper border is at or above the
            // lowest point, the last whose lower border is at or below the
            // highest point (part 1 reaches down and part N up without end).
            const int64_t low = MarkLineLow, length = SegmentLength;
            auto floorDiv = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
            int64_t first = -floorDiv(low - static_cast<int64_t>(lo), length);  // ceil((lo - low) / length)
            int64_t last = floorDiv(static_cast<int64_t>(hi) - low, length) + 1;
            gPlan.firstPart[t] = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(first, 1), parts));
            gPlan.lastPart[t] = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(last, 1), parts));
        } else {
            gPlan.firstPart[t] = static_cast<int32_t>(PartOfY(lo, parts, -1));
            gPlan.lastPart[t] = static_cast<int32_t>(PartOfY(hi, parts, 2));
        }
    }
    gPlan.byFirstPart.resize(gPlan.plotStrokes);
    for (int32_t t = 0; t < gPlan.plotStrokes; ++t) gPlan.byFirstPart[t] = t;
    std::stable_sort(gPlan.byFirstPart.begin(), gPlan.byFirstPart.end(),
                     [&](int32_t a, int32_t b) { return gPlan.firstPart[a] < gPlan.firstPart[b]; });
}

// The plot strokes (0-based numbers, ascending) whose range holds `part`.
const std::vector<int32_t>& PlotStrokesOf(int32_t part) {
    PartPlan& gPlan = CurrentJob().gPlan;
    if (part < gPlan.sweptTo) {
        // Parts come in ascending order; start over if they ever do not.
        gPlan.active.clear();
        gPlan.nextNew = 0;
    }
    gPlan.sweptTo = part;
    std::vector<int32_t> fresh;
    while (gPlan.nextNew < gPlan.byFirstPart.size() &&
           gPlan.firstPart[gPlan.byFirstPart[gPlan.nextNew]] <= part) {
        fresh.push_back(gPlan.byFirstPart[gPlan.nextNew++]);
    }
    std::sort(fresh.begin(), fresh.end());
    const size_t kept = gPlan.active.size();
    gPlan.active.insert(gPlan.active.end(), fresh.begin(), fresh.end());
    std::inplace_merge(gPlan.active.begin(), gPlan.active.begin() + kept, gPlan.active.end());
    // A stroke whose last part is below this one is dropped on the way.
    gPlan.active.erase(std::remove_if(gPlan.active.begin(), gPlan.active.end(),
                                      [&](int32_t t) { return gPlan.lastPart[t] < part; }),
                       gPlan.active.end());
    return gPlan.active;
}

// Bridging groups whose stroke can write into middle part `part`: those of
// its own band and of the two next to it, in the order they were appended.
std::vector<int32_t> GroupsNear(int32_t part) {
    PartPlan& gPlan = CurrentJob().gPlan;
    const std::vector<BridgeGroup>& groups = PartPoints.groups;
    if (!gPlan.groupsSorted) {
        gPlan.groupsSorted = true;
        gPlan.groupsByBand.resize(groups.size());
        for (size_t g = 0; g < groups.size(); ++g) gPlan.groupsByBand[g] = static_cast<int32_t>(g);
        std::stable_sort(gPlan.groupsByBand.begin(), gPlan.groupsByBand.end(),
                         [&](int32_t a, int32_t b) { return groups[a].band < groups[b].band; });
    }
    auto byBand = [&](int32_t g, int64_t band) { return groups[g].band < band; };
    auto from = std::lower_bound(gPlan.groupsByBand.begin(), gPlan.groupsByBand.end(),
                                 int64_t{part} - 1, byBand);
    auto to = std::lower_bound(gPlan.groupsByBand.begin(), gPlan.groupsByBand.end(),
                               int64_t{part} + 2, byBand);
    std::vector<int32_t> near(from, to);
    std::sort(near.begin(), near.end());
    return near;
}

void WalkPart(PartOutput& out, const Band& band, bool middle) {
    PartPlan& gPlan = CurrentJob().gPlan;
    if (!gPlan.built) BuildPlan();
    StrokeWalk walk(out, band);
    const PartWorkPoints work;
    if (!gPlan.aligned) {
        for (int32_t k = 1; k <= StrokeBoundCount / 2; ++k) walk.Walk(work, StrokeBounds[2 * k - 1], StrokeBounds[2 * k]);
        return;
    }
    // The plot's strokes lie among the plot's points. Most lie wholly inside
    // one band: the pen goes down at the first point and draws every point.
    const PlotPoints plot;
    const int32_t* xs = PltX.values.data();
    const int32_t* ys = PltY.values.data();
    for (int32_t t : PlotStrokesOf(PrintSegments)) {
        const int32_t s = StrokeBounds[2 * t + 1], e = StrokeBounds[2 * t + 2];
        if (gPlan.narrow[t] && band.lo <= gPlan.lowY[t] && gPlan.highY[t] <= band.hi) {
            out.Commit(PutCommand(out.Room(), "PU", xs[s], ys[s]));
            for (int32_t j = s; j <= e; ++j) out.Commit(PutCommand(out.Room(), "PD", xs[j], ys[j]));
            continue;
        }
        walk.Walk(plot, s, e);
    }
    if (!middle) return;
    // Every group registered in the stroke index (the last ones may be cut
    // off when the index count says so).
    const int32_t registered = (StrokeBoundCount - 2 * gPlan.plotStrokes) / 2;
    for (int32_t g : GroupsNear(PrintSegments)) {
        if (g >= registered) break;
        int32_t first = PartPoints.lastPlotIndex + 4 * g + 2;
        walk.Walk(work, first, first + 1);
    }
}

template <class Body>
void RunWriter(const char* procedure, OutputFile& file, Body body) {
    PartOutput out(file);
    try {
        try {
            body(out);
            out.Flush();
        } catch (const ProgramError&) {
            // What was written before the failure stays in the file, unless
            // writing it fails first.
            out.Flush();
            throw;
        } catch (const std::bad_alloc&) {
            out.Flush();
            throw ProgramError(err::kOutOfMemory, "Out of memory");
        }
    } catch (const ProgramError& failure) {
        ReportWriterFailure(procedure, failure.number, failure.description);
    }
}

}  // namespace

bool NarrowStrokeRange(int32_t t, int32_t& lowY, int32_t& highY) {
    PartPlan& gPlan = CurrentJob().gPlan;
    if (!gPlan.built) BuildPlan();
    if (!gPlan.aligned || !gPlan.narrow[t]) return false;
    lowY = gPlan.lowY[t];
    highY = gPlan.highY[t];
    return true;
}

void PrintFirstPart(OutputFile& file) {
    RunWriter("PrintFirstPart", file, [](PartOutput& out) {
        Band band;
        band.hiBorder = CheckedAdd(MarkLineLow, SegmentLength);
        band.hi = band.hiBorder;
        WalkPart(out, band, false);
    });
}

namespace {
// The lower border of the part being written.
int32_t PartLowBorder() {
    return CheckedAdd(MarkLineLow, CheckedMul(CheckedAdd(PrintSegments, -1), SegmentLength));
}
}  // namespace

void PrintSecondPart(OutputFile& file) {
    RunWriter("PrintSecondPart", file, [](PartOutput& out) {
        Band band;
        band.loBorder = PartLowBorder();
        band.lo = band.loBorder;
        WalkPart(out, band, false);
    });
}

void Command1_Click(OutputFile& file) {
    RunWriter("Command1_Click", file, [](PartOutput& out) {
        Band band;
        band.loBorder = PartLowBorder();
        band.hiBorder = CheckedAdd(MarkLineLow, CheckedMul(PrintSegments, SegmentLength));
        band.lo = band.loBorder;
        band.hi = band.hiBorder;
        band.lineEnds = true;
        WalkPart(out, band, true);
    });
}

}  // namespace vantrel
