// AddPoints: the bridging strokes, one for every band that a stroke segment
// jumps over from border to border.
//
// Every middle part of a job gets exactly the same bridging strokes (the
// inputs do not change between parts), so they are worked out for the first
// middle part and reused, with the same failure message, for every other.
// They are kept as the runs that give them (BridgeGroups): a job whose
// segments all span the frame holds a word per segment, not a group per
// band, and each part works its groups out again from the segments.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/Errors.h"
#include "segment/DIVSegment.h"
#include "segment/Segmentation.h"

namespace vantrel {

int32_t MaxBridgePoints = INT32_MAX;

void WordList::resize(size_t n) {
    while ((blocks_.size() << kShift) < n) AddBlock();
    size_ = n;
}

// --- The bridging groups as runs -------------------------------------------

BridgeGroup BridgeGroups::Run::Group(int64_t k) const {
    // A run was appended only after every one of its groups' borders and X
    // values was worked out, so none of this fails.
    BridgeGroup g;
    g.band = static_cast<int32_t>(Band(k));
    g.xLow = CrossingX(at.xp, at.yp, at.xq, at.yq, g.YLow());
    g.xHigh = CrossingX(at.xp, at.yp, at.xq, at.yq, g.YHigh());
    return g;
}

void BridgeGroups::StartRun(Section section, int64_t pass, int32_t p, bool down, double xp, double yp, double xq,
                            double yq) {
    const size_t r = runs_.size();
    const bool fromBridging = p + 1 > PartPoints.lastPlotIndex;
    const bool newPass = section == kInside && (currentSection_ < kInside || passes_.back().first != pass);
    const bool newBlock = (r & ((size_t{1} << kBlockShift) - 1)) == 0;
    // Every list grows before anything is counted: a failed allocation
    // leaves the groups as they were.
    if (fromBridging) bridgedSources_.push_back({r, Source{xp, yp, xq, yq}});
    try {
        if (newPass) passes_.emplace_back(pass, r);
        try {
            if (newBlock) blockFirst_.push_back(static_cast<int64_t>(size_));
            try {
                runs_.push_back(static_cast<uint32_t>(p) | (down ? 0x80000000u : 0u));
            } catch (...) {
                if (newBlock) blockFirst_.pop_back();
                throw;
            }
        } catch (...) {
            if (newPass) passes_.pop_back();
            throw;
        }
    } catch (...) {
        if (fromBridging) bridgedSources_.pop_back();
        throw;
    }
    for (int s = currentSection_ + 1; s <= section; ++s) (s == kAboveFrame ? aboveFrom_ : insideFrom_) = r;
    currentSection_ = std::max(currentSection_, static_cast<int>(section));
    lastCount_ = 1;
    ++size_;
}

int64_t BridgeGroups::PassOf(size_t r) const {
    auto after = std::upper_bound(passes_.begin(), passes_.end(), r,
                                  [](size_t run, const std::pair<int64_t, size_t>& pass) { return run < pass.second; });
    return std::prev(after)->first;
}

const BridgeGroups::Source* BridgeGroups::BridgedSource(size_t r) const {
    if (static_cast<int32_t>(runs_[r] & 0x7fffffffu) + 1 <= PartPoints.lastPlotIndex) return nullptr;
    return &std::lower_bound(bridgedSources_.begin(), bridgedSources_.end(), r,
                             [](const std::pair<size_t, Source>& s, size_t run) { return s.first < run; })
                ->second;
}

BridgeGroups::Run BridgeGroups::RunAt(size_t r) const {
    return MakeRun(r, r < InsideFrom() ? 0 : PassOf(r), BridgedSource(r));
}

// (Inline: every middle part reads every run near it.)
inline BridgeGroups::Run BridgeGroups::MakeRun(size_t r, int64_t pass, const Source* bridged) const {
    const uint32_t word = runs_[r];
    Run run;
    run.p = static_cast<int32_t>(word & 0x7fffffffu);
    run.down = (word >> 31) != 0;
    if (r < AboveFrom()) {
        run.from = 2;
    } else if (r < InsideFrom()) {
        run.from = PartCount;
    } else {
        run.from = run.down ? pass - 1 : pass + 1;
    }
    if (bridged) {
        run.at = *bridged;
    } else {
        const PointColumn &xs = *PartPoints.x, &ys = *PartPoints.y;
        run.at = Source{xs.Number(run.p), ys.Number(run.p), xs.Number(run.p + 1), ys.Number(run.p + 1)};
    }
    if (r + 1 == runs_.size()) {
        run.count = lastCount_;  // perhaps cut off by a failure
    } else {
        // It ran to the far point's band, as Up and Down do.
        const double m = FarBand(run.at.yq);
        run.count = run.down ? run.from - static_cast<int64_t>(m + 2) + 1 : static_cast<int64_t>(m) - run.from + 1;
    }
    return run;
}

template <class Visit>
void BridgeGroups::ReadRuns(size_t begin, size_t end, Visit&& visit) const {
    const size_t insideFrom = InsideFrom();
    auto pass = passes_.begin();
    if (end > insideFrom) {
        pass = std::prev(std::upper_bound(passes_.begin(), passes_.end(), std::max(begin, insideFrom),
                                          [](size_t run, const std::pair<int64_t, size_t>& p) {
                                              return run < p.second;
                                          }));
    }
    for (size_t r = begin; r < end; ++r) {
        int64_t j = 0;
        if (r >= insideFrom) {
            while (std::next(pass) != passes_.end() && std::next(pass)->second <= r) ++pass;
            j = pass->first;
        }
        if (!visit(r, MakeRun(r, j, BridgedSource(r)))) return;
    }
}

size_t BridgeGroups::RunOfGroup(size_t g, int64_t& first) const {
    const size_t block = static_cast<size_t>(
        std::upper_bound(blockFirst_.begin(), blockFirst_.end(), static_cast<int64_t>(g)) - blockFirst_.begin() - 1);
    size_t r = block << kBlockShift;
    first = blockFirst_[block];
    for (;; ++r) {
        const int64_t count = RunAt(r).count;
        if (static_cast<int64_t>(g) < first + count) return r;
        first += count;
    }
}

BridgeGroup BridgeGroups::operator[](size_t g) const {
    Cursor at(*this);
    return at.At(g);
}

BridgeGroup BridgeGroups::Cursor::At(size_t g) {
    const int64_t n = static_cast<int64_t>(g);
    const size_t runs = groups_.runs_.size();
    // The last run may have grown since it was read.
    if (r_ + 1 == runs) run_.count = groups_.lastCount_;
    if (r_ != SIZE_MAX && r_ < runs && n >= first_ && n < first_ + run_.count) return run_.Group(n - first_);
    if (r_ != SIZE_MAX && r_ + 1 < runs && n >= first_ + run_.count) {
        const Run next = groups_.RunAt(r_ + 1);
        if (n < first_ + run_.count + next.count) {
            first_ += run_.count;
            ++r_;
            run_ = next;
            return run_.Group(n - first_);
        }
    }
    r_ = groups_.RunOfGroup(g, first_);
    run_ = groups_.RunAt(r_);
    return run_.Group(n - first_);
}

void BridgeGroups::Index() {
    if (indexed_) return;
    const size_t runs = runs_.size();
    const size_t blocks = (runs + (size_t{1} << kBlockShift) - 1) >> kBlockShift;
    size_t leaves = 1;
    while (leaves < blocks) leaves *= 2;
    std::vector<int32_t> upHigh(2 * leaves, 0), downLow(2 * leaves, INT32_MAX);
    const int64_t parts = PartCount;
    ReadRuns(0, runs, [&](size_t r, const Run& run) {
        const int64_t last = run.Band(run.count - 1);
        const int64_t lo = std::max<int64_t>(std::min(run.from, last), 1);
        const int64_t hi = std::min<int64_t>(std::max(run.from, last), parts);
        if (lo > hi) return true;  // wholly outside the frame: no middle part's
        const size_t leaf = leaves + (r >> kBlockShift);
        if (run.down) downLow[leaf] = std::min(downLow[leaf], static_cast<int32_t>(lo));
        else upHigh[leaf] = std::max(upHigh[leaf], static_cast<int32_t>(hi));
        return true;
    });
    for (size_t i = leaves - 1; i >= 1; --i) {
        upHigh[i] = std::max(upHigh[2 * i], upHigh[2 * i + 1]);
        downLow[i] = std::min(downLow[2 * i], downLow[2 * i + 1]);
    }
    upHigh_ = std::move(upHigh);
    downLow_ = std::move(downLow);
    leaves_ = leaves;
    indexed_ = true;
}

void BridgeGroups::EachNear(int32_t part, size_t registered, void (*visit)(void*, const Run&, int64_t, int64_t),
                            void* context) const {
    const size_t runs = runs_.size();
    if (runs == 0 || !indexed_) return;
    const int64_t low = int64_t{part} - 1, high = int64_t{part} + 1;
    const int64_t limit = static_cast<int64_t>(std::min(registered, size_));
    // Which runs can reach the part, by where they start. An upward run
    // starts at band 2 (section 1) or at j + 1 (pass j), so only the passes
    // up to the part's own can reach it; a downward one starts at band N
    // (section 2) or at j - 1, so only the passes from the part's own on.
    // Within those, the index says which blocks hold a run that ends late
    // (upward) or early (downward) enough.
    auto passRun = [&](int64_t pass) {  // the first run of the passes from `pass` on
        auto at = std::lower_bound(passes_.begin(), passes_.end(), pass,
                                   [](const std::pair<int64_t, size_t>& p, int64_t j) { return p.first < j; });
        return at == passes_.end() ? runs : at->second;
    };
    const size_t aboveFrom = AboveFrom(), insideFrom = InsideFrom();
    const size_t upTo = std::max(passRun(int64_t{part} + 1), insideFrom);
    const size_t downFrom = std::max(passRun(part), insideFrom);
    auto meets = [](size_t a, size_t b, size_t from, size_t to) { return a < to && from < b; };
    bool stop = false;
    auto scanBlock = [&](size_t block) {
        const size_t begin = block << kBlockShift, end = std::min(runs, begin + (size_t{1} << kBlockShift));
        int64_t first = blockFirst_[block];
        ReadRuns(begin, end, [&](size_t, const Run& run) {
            if (first >= limit) return false;
            const int64_t last = run.Band(run.count - 1);
            const int64_t lo = std::min(run.from, last), hi = std::max(run.from, last);
            if (lo <= high && hi >= low) {
                // Its groups of bands low .. high, in its own order, up to
                // the last one registered.
                const int64_t k0 = run.down ? run.from - std::min(hi, high) : std::max(lo, low) - run.from;
                int64_t k1 = run.down ? run.from - std::max(lo, low) : std::min(hi, high) - run.from;
                if (first + k1 >= limit) {
                    k1 = limit - 1 - first;
                    stop = true;
                }
                if (k0 <= k1) visit(context, run, k0, k1);
                if (stop) return false;
            }
            first += run.count;
            return true;
        });
        if (first >= limit) stop = true;
    };
    // The tree's node i covers blocks [a, b); runs [a x 64, b x 64).
    auto descend = [&](auto&& self, size_t i, size_t a, size_t b) -> void {
        if (stop) return;
        const size_t ra = a << kBlockShift, rb = b << kBlockShift;
        if (ra >= runs) return;
        const bool up = upHigh_[i] >= low && (meets(ra, rb, 0, aboveFrom) || meets(ra, rb, insideFrom, upTo));
        const bool down =
            downLow_[i] <= high && (meets(ra, rb, aboveFrom, insideFrom) || meets(ra, rb, downFrom, runs));
        if (!up && !down) return;
        if (i >= leaves_) {
            scanBlock(i - leaves_);
            return;
        }
        const size_t mid = (a + b) / 2;
        self(self, 2 * i, a, mid);
        self(self, 2 * i + 1, mid, b);
    };
    descend(descend, 1, 0, leaves_);
}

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
    // The scans below run in `pieces` pieces of the strokes that `run` works
    // side by side.
    Bridger(int32_t plotStrokes, int pieces, const SideBySide& run)
        : plotStrokes_(plotStrokes), parts_(PartCount), pieces_(pieces), run_(run) {}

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
    BridgeGroups& groups_ = PartPoints.groups;
    // Reads the bridging points, which a stroke of the index can reach when
    // it pairs bounds of different strokes.
    BridgeGroups::Cursor at_{PartPoints.groups};
    BridgeGroups::Section section_ = BridgeGroups::kBelowFrame;
    int64_t pass_ = 0;  // in section 3

    double X(int32_t i) { return pts.X(i, at_); }
    double Y(int32_t i) { return pts.Y(i, at_); }

    int32_t Strokes() const { return static_cast<int32_t>(StrokeBounds.size() - 1) / 2; }
    int32_t First(int32_t t) const { return StrokeBounds[2 * t - 1]; }
    int32_t Last(int32_t t) const { return StrokeBounds[2 * t]; }

    // The points of the segment whose run is being appended.
    struct Segment {
        double xp, xq, yp, yq;
    };

    // One more group must fit in the bridging points' limit and the 32-bit
    // point index.
    void CheckRoom() const {
        const int64_t appended = 4 * static_cast<int64_t>(groups_.size());
        if (appended + 4 > MaxBridgePoints) throw ProgramError(err::kOutOfMemory, "Out of memory");
        if (LastPointIndex + appended + 4 > INT32_MAX) throw ProgramError(err::kOverflow, "Overflow");
    }

    // The first group of segment p's run, of `band`. Its X values are
    // worked out (and can fail) as they always were, then worked out again
    // whenever the group is read.
    void AppendFirst(int64_t band, int32_t p, bool down, Segment& s) {
        CheckRoom();
        s = Segment{X(p), X(p + 1), Y(p), Y(p + 1)};
        CrossingX(s.xp, s.yp, s.xq, s.yq, Border(band - 1));
        CrossingX(s.xp, s.yp, s.xq, s.yq, Border(band));
        groups_.StartRun(section_, pass_, p, down, s.xp, s.yp, s.xq, s.yq);
        StrokeBounds.PushGroup(LastPointIndex);
    }
    // A later group of the run: it shares a border with the group before,
    // whose X value was worked out there from the same points, so only its
    // other border `k` is new (the lower one of a downward run, which was
    // worked out first; the upper one of an upward run). Reading the points
    // again would give the values read for the first group.
    void AppendNext(int64_t k, const Segment& s) {
        CheckRoom();
        CrossingX(s.xp, s.yp, s.xq, s.yq, Border(k));
        groups_.GrowRun();
        StrokeBounds.PushGroup(LastPointIndex);
    }

    void Up(int64_t fromBand, double m, int32_t p) {
        if (!(static_cast<double>(fromBand) <= m)) return;
        Segment s;
        AppendFirst(fromBand, p, false, s);
        for (int64_t q = fromBand + 1; static_cast<double>(q) <= m; ++q) AppendNext(q, s);
    }
    void Down(int64_t fromBand, double m, int32_t p) {
        if (!(static_cast<double>(fromBand) >= m + 2)) return;
        Segment s;
        AppendFirst(fromBand, p, true, s);
        for (int64_t q = fromBand - 1; static_cast<double>(q) >= m + 2; --q) AppendNext(q - 1, s);
    }

    // Section 1: near points at or below border 1, upward only.
    void SectionBelowFrame() {
        section_ = BridgeGroups::kBelowFrame;
        LazyBorder b1(1), b2(2);
        const int32_t strokes = Strokes();
        for (int32_t t = 1; t <= strokes; ++t) {
            for (int32_t p = First(t); p < Last(t); ++p) BelowFrame(p, b1, b2);
        }
    }
    void BelowFrame(int32_t p, LazyBorder& b1, LazyBorder& b2) {
        if (!(Y(p) <= b1())) return;
        double far = Y(p + 1);
        if (far > b2()) Up(2, FarBand(far), p);
    }

    // Section 2: near points above border N, downward only.
    void SectionAboveFrame() {
        section_ = BridgeGroups::kAboveFrame;
        LazyBorder bN(parts_), bBelow(parts_ - 1);
        const int32_t strokes = Strokes();
        for (int32_t t = 1; t <= strokes; ++t) {
            for (int32_t p = First(t); p < Last(t); ++p) AboveFrame(p, bN, bBelow);
        }
    }
    void AboveFrame(int32_t p, LazyBorder& bN, LazyBorder& bBelow) {
        if (!(Y(p) > bN())) return;
        double far = Y(p + 1);
        if (far < bBelow()) Down(parts_, FarBand(far), p);
    }

    // Section 3, the pass of band j: near points in band j, borders included.
    void PassInside(int64_t j) {
        section_ = BridgeGroups::kInside;
        pass_ = j;
        LazyBorder below(j - 1), above(j), twoBelow(j - 2), twoAbove(j + 1);
        const int32_t strokes = Strokes();
        for (int32_t t = 1; t <= strokes; ++t) {
            for (int32_t p = First(t); p < Last(t); ++p) NearPoint(p, below, above, twoBelow, twoAbove, j);
        }
    }

    void NearPoint(int32_t p, LazyBorder& below, LazyBorder& above, LazyBorder& twoBelow,
                   LazyBorder& twoAbove, int64_t j) {
        double y = Y(p);
        int32_t lo = below(), hi = above();
        if (!(lo <= y && y <= hi)) return;
        double far = Y(p + 1);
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

    // The scan: calls below(p) and above(p) for the segments sections 1 and
    // 2 take, inside(j, p) for those the pass of band j takes, in the
    // literal walk's order within each; returns the first near point that
    // section 1 cannot read, or -1.
    // Strokes t of from <= t < to (of 1 .. plotStrokes_).
    template <class Below, class Above, class Inside>
    int32_t Scan(const std::vector<double>& border, int32_t from, int32_t to, Below&& below, Above&& above,
                 Inside&& inside) const {
        const int64_t n = parts_;
        const PointColumn& ys = *pts.y;
        // (Where the last point lay: a guess only, which gives the same
        // zones from whatever point a piece starts.)
        int64_t zone = 2;
        for (int32_t t = from; t < to; ++t) {
            // Every rule needs a segment longer than a band: a stroke no
            // taller than one, all of it readable, has none.
            int32_t lowY, highY;
            if (NarrowStrokeRange(t - 1, lowY, highY) && int64_t{highY} - lowY <= SegmentLength) continue;
            for (int32_t p = First(t); p < Last(t); ++p) {
                if (!ys.Readable(p)) return p;
                const double y = ys.Number(p);
                const bool farBad = !ys.Readable(p + 1);
                const double far = farBad ? 0 : ys.Number(p + 1);
                if (y <= border[1] && (farBad || far > border[2])) below(p);
                if (y > border[n] && (farBad || far < border[n - 1])) above(p);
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
                    if (farBad || far < border[j - 2] || far > border[j + 1]) inside(j, p);
                }
            }
        }
        return -1;
    }

    // The segments found are held as their first points only (a word each),
    // and each list is given back block by block as it is taken: the runs
    // they give take the same room again. The scans run in pieces of the
    // strokes, each finding its segments in the literal walk's order; the
    // lists are those of the pieces one after the other, up to the first
    // piece that stops at a point it cannot read (the pieces after it never
    // run in the literal walk).
    void RunSorted() {
        const int64_t n = parts_;
        std::vector<double> border(static_cast<size_t>(n) + 2);
        for (int64_t k = 0; k <= n + 1; ++k) border[k] = static_cast<double>(MarkLineLow + k * int64_t{SegmentLength});
        // A piece counts section 3's segments for every pass: beyond a few
        // thousand parts those counts would cost more than the pieces save.
        const int64_t countBytes = sizeof(size_t) * (n + 2);
        const int pieces = static_cast<int>(std::max<int64_t>(
            1, std::min<int64_t>({pieces_, (int64_t{1} << 20) / countBytes, std::max(plotStrokes_ / 64, 1)})));
        auto strokesOf = [&](int k, int32_t& from, int32_t& to) {
            from = 1 + static_cast<int32_t>(int64_t{plotStrokes_} * k / pieces);
            to = 1 + static_cast<int32_t>(int64_t{plotStrokes_} * (k + 1) / pieces);
        };
        struct Piece {
            WordList belowFrame, aboveFrame;
            std::vector<size_t> passCount;  // section 3's segments of pass j at j + 1
            size_t insideCount = 0;
            int32_t stopAt = -1;
        };
        std::vector<Piece> found(static_cast<size_t>(pieces));
        run_(pieces, [&](int k) {
            Piece& piece = found[k];
            piece.passCount.assign(static_cast<size_t>(n) + 2, 0);
            int32_t from, to;
            strokesOf(k, from, to);
            piece.stopAt = Scan(
                border, from, to, [&](int32_t p) { piece.belowFrame.push_back(static_cast<uint32_t>(p)); },
                [&](int32_t p) { piece.aboveFrame.push_back(static_cast<uint32_t>(p)); },
                [&](int64_t j, int32_t) {
                    ++piece.passCount[j + 1];
                    ++piece.insideCount;
                });
        });
        int used = 0;  // the pieces the literal walk reaches
        int32_t stopAt = -1;
        while (used < pieces && stopAt < 0) stopAt = found[used++].stopAt;
        WordList inside;
        // Section 3's segments by pass: counted in the first scan, placed in
        // a second one when there are any, each piece's after those of the
        // pieces before it.
        std::vector<size_t> passFirst(static_cast<size_t>(n) + 2, 0);
        size_t insideCount = 0;
        for (int k = 0; k < used; ++k) insideCount += found[k].insideCount;
        if (insideCount > 0) {
            for (int64_t j = 0; j <= n; ++j) {
                size_t at = passFirst[j];
                for (int k = 0; k < used; ++k) {
                    const size_t count = found[k].passCount[j + 1];
                    found[k].passCount[j + 1] = at;  // now where the piece's segments of pass j go
                    at += count;
                }
                passFirst[j + 1] = at;
            }
            inside.resize(insideCount);
            run_(used, [&](int k) {
                std::vector<size_t>& next = found[k].passCount;
                int32_t from, to;
                strokesOf(k, from, to);
                Scan(border, from, to, [](int32_t) {}, [](int32_t) {},
                     [&](int64_t j, int32_t p) { inside[next[j + 1]++] = static_cast<uint32_t>(p); });
            });
        }

        // A section's segments, piece after piece.
        auto takeAll = [&](WordList Piece::*list, const auto& take) {
            for (int k = 0; k < used; ++k) {
                WordList& words = found[k].*list;
                for (size_t i = 0; i < words.size(); ++i) {
                    words.ReleaseBefore(i);
                    take(static_cast<int32_t>(words[i]));
                }
                words.clear();
            }
        };
        section_ = BridgeGroups::kBelowFrame;
        LazyBorder b1(1), b2(2);
        takeAll(&Piece::belowFrame, [&](int32_t p) { BelowFrame(p, b1, b2); });
        if (stopAt >= 0) Y(stopAt);  // fails as the literal walk would
        section_ = BridgeGroups::kAboveFrame;
        LazyBorder bN(n), bBelow(n - 1);
        takeAll(&Piece::aboveFrame, [&](int32_t p) { AboveFrame(p, bN, bBelow); });
        found.clear();
        section_ = BridgeGroups::kInside;
        for (int64_t j = 2; j <= n && insideCount > 0; ++j) {
            if (passFirst[j] == passFirst[j + 1]) continue;
            pass_ = j;
            LazyBorder below(j - 1), above(j), twoBelow(j - 2), twoAbove(j + 1);
            for (size_t i = passFirst[j]; i < passFirst[j + 1]; ++i) {
                inside.ReleaseBefore(i);
                NearPoint(static_cast<int32_t>(inside[i]), below, above, twoBelow, twoAbove, j);
            }
        }
    }

    int32_t plotStrokes_;
    int64_t parts_;
    int pieces_;
    const SideBySide& run_;
};

}  // namespace

void WorkOutBridging(int pieces, const SideBySide& run) {
    const int32_t plotBounds = StrokeBoundCount;
    SplitJob& job = CurrentJob();
    if (!job.gBridged) {
        job.gBridged = true;
        PartPoints.groups.clear();
        StrokeBounds.resize(static_cast<size_t>(plotBounds) + 1);
        Bridger bridger(plotBounds / 2, pieces, run);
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
