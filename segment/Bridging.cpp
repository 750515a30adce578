// AddPoints: the bridging strokes, one for every band that a stroke segment
// jumps over from border to border.
//
// Every middle part of a job gets exactly the same bridging strokes (the
// inputs do not change between parts), so they are worked out for the first
// middle part and reused, with the same failure message, for every other.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/Errors.h"
#include "segment/DIVSegment.h"
#include "segment/Segmentation.h"

namespace vantrel {

int32_t MaxBridgePoints = INT32_MAX;

namespace {

// A border computed on first use, as each test of the walk would.
class LazyBorder {
public:
    explicit LazyBorder(int64_t k) : k_(k) {}
    int32_t operator()() {
        if (!known_) {
            value_ = Border(k_);
            known_ = true;
        }
        return value_;
    }

private:
    int64_t k_;
    bool known_ = false;
    int32_t value_ = 0;
};

class Bridger {
public:
    explicit Bridger(int32_t plotStrokes) : plotStrokes_(plotStrokes), parts_(PartCount) {}

    void Run() {
        if (CanSortByZone()) {
            RunSorted();
            return;
        }
        SectionBelowFrame();
        SectionAboveFrame();
        for (int64_t j = 2; j <= parts_; ++j) PassInside(j);
    }

private:
    const WorkPoints& pts = PartPoints;

    int32_t Strokes() const { return static_cast<int32_t>(StrokeBounds.size() - 1) / 2; }
    int32_t First(int32_t t) const { return StrokeBounds[2 * t - 1]; }
    int32_t Last(int32_t t) const { return StrokeBounds[2 * t]; }

    double FarBand(double y) const { return std::floor((y - MarkLineLow) / SegmentLength); }

    int32_t CrossingX(int32_t p, int32_t border) const {
        double xp = pts.X(p), xq = pts.X(p + 1), yp = pts.Y(p), yq = pts.Y(p + 1);
        return RoundToLong(xp - ((yp - border) * (xp - xq)) / (yp - yq));
    }

    void Append(int64_t band, int32_t p) {
        const int64_t appended = 4 * static_cast<int64_t>(PartPoints.groups.size());
        if (appended + 4 > MaxBridgePoints) throw ProgramError(err::kOutOfMemory, "Out of memory");
        if (LastPointIndex + appended + 4 > INT32_MAX) throw ProgramError(err::kOverflow, "Overflow");
        BridgeGroup g;
        const int32_t yLow = Border(band - 1);
        g.xLow = CrossingX(p, yLow);
        const int32_t yHigh = Border(band);
        g.xHigh = CrossingX(p, yHigh);
        g.band = static_cast<int32_t>(band);
        PartPoints.groups.push_back(g);
        StrokeBounds.PushGroup(LastPointIndex);
    }

    void Up(int64_t fromBand, double m, int32_t p) {
        for (int64_t q = fromBand; static_cast<double>(q) <= m; ++q) Append(q, p);
    }
    void Down(int64_t fromBand, double m, int32_t p) {
        for (int64_t q = fromBand; static_cast<double>(q) >= m + 2; --q) Append(q, p);
    }

    // Section 1: near points at or below border 1, upward only.
    void SectionBelowFrame() {
        LazyBorder b1(1), b2(2);
        const int32_t strokes = Strokes();
        for (int32_t t = 1; t <= strokes; ++t) {
            for (int32_t p = First(t); p < Last(t); ++p) {
                if (!(pts.Y(p) <= b1())) continue;
                double far = pts.Y(p + 1);
                if (far > b2()) Up(2, FarBand(far), p);
            }
        }
    }

    // Section 2: near points above border N, downward only.
    void SectionAboveFrame() {
        LazyBorder bN(parts_), bBelow(parts_ - 1);
        const int32_t strokes = Strokes();
        for (int32_t t = 1; t <= strokes; ++t) {
            for (int32_t p = First(t); p < Last(t); ++p) {
                if (!(pts.Y(p) > bN())) continue;
                double far = pts.Y(p + 1);
                if (far < bBelow()) Down(parts_, FarBand(far), p);
            }
        }
    }

    // Section 3, the pass of band j: near points in band j, borders included.
    void PassInside(int64_t j) {
        LazyBorder below(j - 1), above(j), twoBelow(j - 2), twoAbove(j + 1);
        const int32_t strokes = Strokes();
        for (int32_t t = 1; t <= strokes; ++t) {
            for (int32_t p = First(t); p < Last(t); ++p) NearPoint(p, below, above, twoBelow, twoAbove, j);
        }
    }

    void NearPoint(int32_t p, LazyBorder& below, LazyBorder& above, LazyBorder& twoBelow,
                   LazyBorder& twoAbove, int64_t j) {
        double y = pts.Y(p);
        int32_t lo = below(), hi = above();
        if (!(lo <= y && y <= hi)) return;
        double far = pts.Y(p + 1);
        double m = FarBand(far);
        if (far < twoBelow()) Down(j - 1, m, p);
        if (far > twoAbove()) Up(j + 1, m, p);
    }

    // Done literally, section 3 visits every segment once per band. Where
    // strokes do not share bounds and every border up to N + 1 is a 32-bit
    // value, a bridging stroke never fires and a plot segment can append or
    // fail only when its far point leaves its near point's zone by more than
    // a band (or cannot be read). One scan finds those segments for all three
    // sections; they are then taken section by section, and band by band in
    // section 3, in the order the literal walk would meet them.
    bool CanSortByZone() const {
        if ((StrokeBounds.size() - 1) % 2 != 0 || parts_ > (1 << 20)) return false;
        for (int64_t k : {int64_t{0}, parts_ + 1}) {
            int64_t border = MarkLineLow + k * int64_t{SegmentLength};
            if (border < INT32_MIN || border > INT32_MAX) return false;
        }
        return true;
    }

    void RunSorted() {
        const int64_t n = parts_;
        std::vector<double> border(static_cast<size_t>(n) + 2);
        for (int64_t k = 0; k <= n + 1; ++k) border[k] = static_cast<double>(MarkLineLow + k * int64_t{SegmentLength});
        struct Candidate {
            int64_t band;
            int32_t p;
        };
        std::vector<int32_t> belowFrame, aboveFrame;
        std::vector<Candidate> inside;
        const PointColumn& ys = *pts.y;
        int32_t stopAt = -1;  // a near point that section 1 cannot read
        int64_t zone = 2;
        for (int32_t t = 1; t <= plotStrokes_ && stopAt < 0; ++t) {
            // Every rule needs a segment longer than a band: a stroke no
            // taller than one, all of it readable, has none.
            int32_t lowY, highY;
            if (NarrowStrokeRange(t - 1, lowY, highY) && int64_t{highY} - lowY <= SegmentLength) continue;
            for (int32_t p = First(t); p < Last(t); ++p) {
                if (!ys.Readable(p)) {
                    stopAt = p;
                    break;
                }
                const double y = ys.Number(p);
                const bool farBad = !ys.Readable(p + 1);
                const double far = farBad ? 0 : ys.Number(p + 1);
                if (y <= border[1] && (farBad || far > border[2])) belowFrame.push_back(p);
                if (y > border[n] && (farBad || far < border[n - 1])) aboveFrame.push_back(p);
                if (y < border[1] || y > border[n]) continue;
                if (y < border[zone - 1] || y > border[zone]) {
                    double guess = std::floor((y - MarkLineLow) / SegmentLength) + 1;
                    zone = static_cast<int64_t>(std::min(std::max(guess, 2.0), static_cast<double>(n)));
                    while (zone > 2 && y < border[zone - 1]) --zone;
                    while (zone < n && y > border[zone]) ++zone;
                }
                // The zones holding y: this one, and a neighbour when y lies
                // on a border they share.
                int64_t from = (zone > 2 && y == border[zone - 1]) ? zone - 1 : zone;
                int64_t to = (zone < n && y == border[zone]) ? zone + 1 : zone;
                for (int64_t j = from; j <= to; ++j) {
                    if (farBad || far < border[j - 2] || far > border[j + 1]) inside.push_back({j, p});
                }
            }
        }

        LazyBorder b1(1), b2(2);
        for (int32_t p : belowFrame) {
            if (!(pts.Y(p) <= b1())) continue;
            double far = pts.Y(p + 1);
            if (far > b2()) Up(2, FarBand(far), p);
        }
        if (stopAt >= 0) pts.Y(stopAt);  // fails as the literal walk would
        LazyBorder bN(n), bBelow(n - 1);
        for (int32_t p : aboveFrame) {
            if (!(pts.Y(p) > bN())) continue;
            double far = pts.Y(p + 1);
            if (far < bBelow()) Down(n, FarBand(far), p);
        }
        std::stable_sort(inside.begin(), inside.end(),
                         [](const Candidate& a, const Candidate& b) { return a.band < b.band; });
        for (const Candidate& c : inside) {
            LazyBorder below(c.band - 1), above(c.band), twoBelow(c.band - 2), twoAbove(c.band + 1);
            NearPoint(c.p, below, above, twoBelow, twoAbove, c.band);
        }
    }

    int32_t plotStrokes_;
    int64_t parts_;
};

}  // namespace

void WorkOutBridging() {
    const int32_t plotBounds = StrokeBoundCount;
    SplitJob& job = CurrentJob();
    if (!job.gBridged) {
        job.gBridged = true;
        PartPoints.groups.clear();
        StrokeBounds.resize(static_cast<size_t>(plotBounds) + 1);
        Bridger bridger(plotBounds / 2);
        try {
            bridger.Run();
        } catch (const ProgramError& failure) {
            job.gBridgeFailed = true;
            job.gBridgeFailureNumber = failure.number;
            job.gBridgeFailureDescription = failure.description;
        } catch (const std::bad_alloc&) {
            job.gBridgeFailed = true;
            job.gBridgeFailureNumber = err::kOutOfMemory;
            job.gBridgeFailureDescription = "Out of memory";
        }
    }
}

void AddPoints() {
    WorkOutBridging();
    const SplitJob& job = CurrentJob();
    StrokeBoundCount = static_cast<int32_t>(StrokeBounds.size()) - 1;
    if (job.gBridgeFailed)
        ReportWriterFailure("AddPoints", job.gBridgeFailureNumber, job.gBridgeFailureDescription);
}

}  // namespace vantrel
