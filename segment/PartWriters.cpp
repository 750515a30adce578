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
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>

#include "platform/Errors.h"
#include "platform/Memory.h"
#include "segment/DIVSegment.h"
#include "segment/Segmentation.h"

namespace vantrel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Buffered part-file output. The commands written before a failure must
// reach the file, so the writers flush also when they fail.
class PartOutput {
public:
    // Takes a full buffer of a part written ahead and gives an empty one.
    class Sink {
    public:
        virtual char* Hand(char* full, size_t size) = 0;

    protected:
        ~Sink() = default;
    };
    // `buffer` holds kBufferSize bytes.
    PartOutput(OutputFile& file, char* buffer) : file_(file), buffer_(buffer) {}
    // Written ahead: every full buffer is handed over as it is, not copied.
    // Its buffers are as large as the writer's own: the division's thread
    // makes a write call for each, and a call costs more than copying its
    // bytes (measured on 2,000,000-point jobs in 8 parts, the same number
    // of buffers held: 1.2x faster for contours, 1.3-1.4x for the long
    // stroke and the scattered strokes, than with buffers of 64 KB).
    PartOutput(OutputFile& file, char* buffer, Sink& sink) : file_(file), buffer_(buffer), sink_(&sink) {}
    explicit PartOutput(OutputFile& file) : file_(file) {
        // One buffer for all the parts of a job that are written here, one
        // at a time: nothing is allocated per part.
        std::unique_ptr<char[]>& shared = CurrentJob().gPartBuffer;
        if (!shared) shared.reset(new char[kBufferSize]);
        buffer_ = shared.get();
    }
    char* Buffer() const { return buffer_; }
    // Where a committed command makes the buffer flush.
    char* Full() const { return buffer_ + kBlock; }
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
        if (sink_) {
            buffer_ = sink_->Hand(buffer_, n);
            return;
        }
        file_.Write(buffer_, n);
    }

    static constexpr size_t kCommandRoom = 128;
    static constexpr size_t kBlock = 1 << 18;
    static constexpr size_t kBufferSize = kBlock + kCommandRoom;

private:
    OutputFile& file_;
    char* buffer_;
    Sink* sink_ = nullptr;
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
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

template <class Unsigned>
inline char* PutDigits(char* out, Unsigned u) {
    const char* const kPairs = kDigitPairs;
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

// Two digits of u < 100.
__attribute__((always_inline)) inline char* PutPair(char* out, uint32_t u) {
    std::memcpy(out, kDigitPairs + 2 * u, 2);
    return out + 2;
}

// u < 10000 as 1 to 4 digits, or always 4 (leading zeros) when `all`.
__attribute__((always_inline)) inline char* PutUpTo4(char* out, uint32_t u, bool all) {
    const uint32_t high = u / 100, low = u % 100;
    if (all || high >= 10) out = PutPair(out, high);
    else if (high > 0) *out++ = static_cast<char>('0' + high);
    else if (low < 10) {
        *out = static_cast<char>('0' + low);
        return out + 1;
    }
    return PutPair(out, low);
}

// The first one or two digits of u < 100 * 10^k, at most two: one when
// they are below ten.
__attribute__((always_inline)) inline char* PutLead(char* out, uint32_t lead) {
    if (lead < 10) {
        *out = static_cast<char>('0' + lead);
        return out + 1;
    }
    return PutPair(out, lead);
}

// The next two digits of a fraction held in the low 32 bits of t; gives the
// fraction that is left.
__attribute__((always_inline)) inline uint64_t PutNextPair(char*& out, uint64_t t) {
    t = (t & 0xFFFFFFFFu) * 100;
    out = PutPair(out, static_cast<uint32_t>(t >> 32));
    return t;
}

// Plot coordinates mostly have 3 to 5 digits: written front to back without
// a division. Below 10^6, u times 2^32 / 10^2k rounded up holds u's leading
// digits in its high word and the rest as a fraction in its low word, close
// enough to give every pair after them exactly (u times the rounding stays
// below 2^32 / 10^2k, which the k pairs multiply by 10^2k); checked against
// the general conversion for every u below 2 x 10^7.
__attribute__((always_inline)) inline char* PutDigits32(char* out, uint32_t u) {
    if (u < 100) return PutLead(out, u);
    if (u < 10000) {
        const uint64_t t = uint64_t{u} * 42949673u;  // 2^32 / 10^2, rounded up
        out = PutLead(out, static_cast<uint32_t>(t >> 32));
        PutNextPair(out, t);
        return out;
    }
    if (u < 1000000) {
        uint64_t t = uint64_t{u} * 429497u;  // 2^32 / 10^4, rounded up
        out = PutLead(out, static_cast<uint32_t>(t >> 32));
        t = PutNextPair(out, t);
        PutNextPair(out, t);
        return out;
    }
    if (u < 100000000) {
        out = PutUpTo4(out, u / 10000, false);
        return PutUpTo4(out, u % 10000, true);
    }
    out = PutUpTo4(out, u / 100000000, false);
    out = PutUpTo4(out, u / 10000 % 10000, true);
    return PutUpTo4(out, u % 10000, true);
}

__attribute__((always_inline)) inline char* PutInt(char* out, int64_t v) {
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (v < 0) *out++ = '-';
    // Plot coordinates nearly always fit 32 bits, whose digits come faster.
    return u <= UINT32_MAX ? PutDigits32(out, static_cast<uint32_t>(u)) : PutDigits(out, u);
}

__attribute__((always_inline)) inline char* PutCommand(char* out, const char* command, int64_t x, int64_t y) {
    *out++ = command[0];
    *out++ = command[1];
    out = PutInt(out, x);
    *out++ = ',';
    out = PutInt(out, y);
    *out++ = ';';
    return out;
}

#ifdef __SIZEOF_INT128__
// u < 10^8 as eight digits, leading zeros too.
inline char* PutEight(char* out, uint32_t u) {
    out = PutUpTo4(out, u / 10000, true);
    return PutUpTo4(out, u % 10000, true);
}

// The digits of u, in pieces of at most eight that 32 bits hold (a wide
// value's digits come far faster so than two at a time in 64 bits).
inline char* PutDigits64(char* out, uint64_t u) {
    constexpr uint64_t kTen8 = 100000000;
    if (u <= UINT32_MAX) return PutDigits32(out, static_cast<uint32_t>(u));
    if (u < kTen8 * kTen8) {
        out = PutDigits32(out, static_cast<uint32_t>(u / kTen8));
        return PutEight(out, static_cast<uint32_t>(u % kTen8));
    }
    const uint64_t high = u / kTen8;
    out = PutDigits32(out, static_cast<uint32_t>(high / kTen8));
    out = PutEight(out, static_cast<uint32_t>(high % kTen8));
    return PutEight(out, static_cast<uint32_t>(u % kTen8));
}

// A whole double of magnitude below 2^127, as the general conversion
// writes it: it converts exactly, and its digits come far faster in two
// 64-bit halves than from 128-bit divisions.
inline char* PutWhole(char* out, double whole) {
    if (whole < 0) *out++ = '-';
    const double magnitude = std::fabs(whole);
    if (magnitude < 0x1p64) return PutDigits64(out, static_cast<uint64_t>(magnitude));
    const unsigned __int128 u = static_cast<unsigned __int128>(magnitude);
    constexpr uint64_t kTen19 = 10000000000000000000ULL, kTen16 = 10000000000000000ULL, kTen8 = 100000000;
    // Below 2^127 the high half is below 2^64.
    out = PutDigits64(out, static_cast<uint64_t>(u / kTen19));
    // The low half's 19 digits, leading zeros too: 3, 8 and 8.
    const uint64_t low = static_cast<uint64_t>(u % kTen19), rest = low % kTen16;
    const uint32_t lead = static_cast<uint32_t>(low / kTen16);
    *out++ = static_cast<char>('0' + lead / 100);
    out = PutPair(out, lead % 100);
    out = PutEight(out, static_cast<uint32_t>(rest / kTen8));
    return PutEight(out, static_cast<uint32_t>(rest % kTen8));
}
#endif

// Whether PutVertexValue writes the number (at most 41 bytes).
inline bool FitsVertexRoom(double number) {
#ifdef __SIZEOF_INT128__
    const double whole = std::floor(number);
    return (std::fabs(whole) >= 1 && std::fabs(whole) < 0x1p127) || (whole == 0 && !std::signbit(whole));
#else
    (void)number;
    return false;
#endif
}

// A coordinate as a vertex command writes it: the value read as a number
// and rounded down, as a plain integer. Writes into `out` a number that
// FitsVertexRoom.
inline char* PutVertexValue(char* out, double number) {
#ifdef __SIZEOF_INT128__
    return PutWhole(out, std::floor(number));
#else
    (void)number;
    return out;
#endif
}

void AppendVertexValue(std::string& out, double number) {
    if (FitsVertexRoom(number)) {
        char digits[48];
        out.append(digits, PutVertexValue(digits, number));
        return;
    }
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
    const YBlocks* blocks = nullptr;
    double X(int32_t i) const { return x.Number(i); }
    double Y(int32_t i) const { return y.Number(i); }
    // Y as far as the band's sides need it.
    double YLevel(int32_t i) const { return y.Level(i); }
    bool Wide(int32_t i) const { return x.IsWide(i) || y.IsWide(i); }
    // When the points from k on make a whole span or block, ending at b at
    // the latest, every point of which lies on one side of `band`: that
    // side, with the span's or block's last point in `last`; else 0.
    int PassOver(int32_t k, int32_t b, const Band& band, int32_t& last) const {
        // (Every span starts a block.)
        if (!blocks || k % YBlocks::kPoints != 0) return 0;
        auto side = [&](const PlainArray<int32_t>& low, const PlainArray<int32_t>& high, int32_t points) {
            if (k % points != 0 || k + points - 1 > b || static_cast<size_t>(k / points) >= low.size()) return 0;
            const size_t n = static_cast<size_t>(k / points);
            last = k + points - 1;
            return high[n] < band.lo ? -1 : (low[n] > band.hi ? 1 : 0);
        };
        if (const int spanSide = side(blocks->spanLow, blocks->spanHigh, YBlocks::kSpanPoints)) return spanSide;
        return side(blocks->low, blocks->high, YBlocks::kPoints);
    }
};

// The work copy: the plot's points and the bridging strokes after them,
// read in the walk's order.
struct PartWorkPoints {
    const WorkPoints& pts = PartPoints;
    mutable BridgeGroups::Cursor at{PartPoints.groups};
    double X(int32_t i) const { return pts.X(i, at); }
    double Y(int32_t i) const { return pts.Y(i, at); }
    double YLevel(int32_t i) const { return i <= pts.lastPlotIndex ? pts.y->Level(i) : pts.Y(i, at); }
    bool Wide(int32_t i) const { return pts.IsWideX(i) || pts.IsWideY(i); }
};

// The two pen-down points of one bridging group (points 2 and 3), as 0 and 1.
struct GroupStroke {
    double x[2], y[2];
    explicit GroupStroke(const BridgeGroup& g)
        : x{static_cast<double>(g.xLow), static_cast<double>(g.xHigh)},
          y{static_cast<double>(g.YLow()), static_cast<double>(g.YHigh())} {}
    double X(int32_t i) const { return x[i]; }
    double Y(int32_t i) const { return y[i]; }
    double YLevel(int32_t i) const { return y[i]; }
    bool Wide(int32_t) const { return false; }
};

class StrokeWalk {
public:
    StrokeWalk(PartOutput& out, const Band& band) : out_(out), band_(band) {}

    // Each point's side is taken once, when the walk first needs it; the
    // order in which values are read (and so where an unreadable one stops
    // the walk) is the walk's own order.
    template <class Points>
    void Walk(const Points& pts, int32_t s, int32_t e) {
        Walk(pts, s, e, s, e);
    }
    // Only what the walk of stroke s .. e writes while at points a .. b
    // (s <= a, b <= e), reading what it reads there: after a point inside
    // the band, the crossing to the next point is part of that point's
    // work. A walk from a later point reads again the point before it
    // (the walk before read it, or passed over it in a block of 32-bit
    // values), so it stops where the whole walk stops, if not before.
    template <class Points>
    void Walk(const Points& pts, int32_t s, int32_t e, int32_t a, int32_t b) {
        int before = 0;  // side of point j - 1
        bool nextKnown = false;
        int next = 0;
        if (a == s) {
            next = band_.Side(pts.YLevel(s));
            nextKnown = true;
            if (next == 0) Vertex(pts, "PU", s);
        } else {
            before = band_.Side(pts.YLevel(a - 1));
        }
        for (int32_t j = a; j <= b; ++j) {
            const int side = nextKnown ? next : band_.Side(pts.YLevel(j));
            nextKnown = false;
            if (side != 0) {
                before = side;
                j = OutsideRun(pts, j, b, before);
                continue;
            }
            if (j - 1 >= s && before != 0) Crossing(pts, j - 1, j, before, "PU", "PD");
            Vertex(pts, "PD", j);
            if constexpr (std::is_same_v<Points, PlotPoints>) j = InsideRun(j, b);
            if (j + 1 <= e) {
                next = band_.Side(pts.YLevel(j + 1));
                nextKnown = true;
                if (next != 0) Crossing(pts, j, j + 1, next, "PD", "PU");
            }
            before = 0;
        }
    }

private:
    // After point j outside the band, the points up to b that follow it
    // outside: they write nothing, and only the side of the last one is
    // kept. Gives the last of them (j when there is none); points of other
    // strokes than the plot's are taken one by one by the walk.
    template <class Points>
    int32_t OutsideRun(const Points&, int32_t j, int32_t, int&) {
        return j;
    }
    int32_t OutsideRun(const PlotPoints& pts, int32_t j, int32_t b, int& before) {
        const int32_t* ys = PltY.values.data();
        while (j < b) {
            const int32_t k = j + 1;
            // A long stroke passes most bands far away: whole spans and
            // blocks of points on one side are passed over at once.
            int32_t last;
            if (const int side = pts.PassOver(k, b, band_, last)) {
                before = side;
                j = last;
                continue;
            }
            // A value kept aside is left to the walk, which reads it in turn.
            const int32_t y = ys[k];
            if (y == PointColumn::kWide) break;
            if (y < band_.lo) {
                before = -1;
            } else if (y > band_.hi) {
                before = 1;
            } else {
                break;
            }
            j = k;
        }
        return j;
    }

    // After point j inside the band, the points up to b that follow it
    // inside as 32-bit values: each is one "PD" vertex, with no crossing
    // before or after it, written with the cursor in a register; gives the
    // last of them (j when there is none). A value kept aside, and the
    // first point outside, are left to the walk.
    int32_t InsideRun(int32_t j, int32_t b) {
        const int32_t* xs = PltX.values.data();
        const int32_t* ys = PltY.values.data();
        char* at = out_.Room();
        char* full = out_.Full();
        for (; j < b; ++j) {
            const int32_t x = xs[j + 1], y = ys[j + 1];
            if (x == PointColumn::kWide || y == PointColumn::kWide || y < band_.lo || y > band_.hi) break;
            if (at >= full) {
                out_.Commit(at);
                at = out_.Room();
                full = out_.Full();
            }
            at = PutCommand(at, "PD", x, y);
        }
        out_.Commit(at);
        return j;
    }

    template <class Points>
    void Vertex(const Points& pts, const char* command, int32_t i) {
        if (pts.Wide(i)) {
            const double x = pts.X(i), y = pts.Y(i);
            if (FitsVertexRoom(x) && FitsVertexRoom(y)) {
                // Straight into the output, as a narrow vertex.
                char* end = out_.Room();
                *end++ = command[0];
                *end++ = command[1];
                end = PutVertexValue(end, x);
                *end++ = ',';
                end = PutVertexValue(end, y);
                *end++ = ';';
                out_.Commit(end);
                return;
            }
            std::string text = command;
            AppendVertexValue(text, x);
            text += ',';
            AppendVertexValue(text, y);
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
        int32_t xc = CrossingX(xp, yp, xq, yq, border);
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


// The strokes of the bridging groups near a middle part, as their walks
// write them. With bands of a positive length the stroke of a group runs
// from one border to the next, and the walk's commands are known from its
// band alone: the part's own band's stroke lies inside it; the one below
// meets the lower border at its upper end, the one above the upper border
// at its lower end. The crossing the walk works out there gives that end's
// X again: below, x0 - ((-L) x (x0 - x1)) / (-L) = x1, as every step is
// exact while |L x (x0 - x1)| <= 2^53, which a length L up to 2^21 ensures
// for any two 32-bit X values (longer bands take the walk); above,
// x0 - (0 x (x0 - x1)) / (-L) = x0. So a part needs a run's X values at its
// two borders only, each worked out once.
void WriteNearGroups(PartOutput& out, StrokeWalk& walk, const Band& band, int32_t part, size_t registered) {
    const int64_t length = SegmentLength;
    const bool fromBorders = length > 0 && length <= (int64_t{1} << 21);
    const int32_t lo = band.loBorder, hi = band.hiBorder;
    // A command's "x,y;" recurs up to five times in a run's groups: its
    // text is made once and copied whole (24 bytes hold the longest).
    struct Tail {
        char text[40];
        size_t size;
    };
    auto borderTail = [](int32_t y) {
        Tail t{};
        t.text[0] = ',';
        char* end = PutInt(t.text + 1, y);
        *end++ = ';';
        t.size = static_cast<size_t>(end - t.text);
        return t;
    };
    const Tail loTail = borderTail(lo), hiTail = borderTail(hi);
    auto tailOf = [](int32_t x, const Tail& border) {
        Tail t{};
        char* end = PutInt(t.text, x);
        std::memcpy(end, border.text, 16);
        t.size = static_cast<size_t>(end - t.text) + border.size;
        return t;
    };
    // (A command's room holds its copy and its line ends.)
    static_assert(2 + 24 + 4 <= PartOutput::kCommandRoom);
    auto put = [](char* at, const char* command, const Tail& t) {
        at[0] = command[0];
        at[1] = command[1];
        std::memcpy(at + 2, t.text, 24);
        return at + 2 + t.size;
    };
    const bool lineEnds = band.lineEnds;
    auto lineEnd = [lineEnds](char* at) {
        if (!lineEnds) return at;
        std::memcpy(at, "\r\n\r\n", 4);
        return at + 4;
    };
    PartPoints.groups.ForEachRunNear(part, registered, [&](const BridgeGroups::Run& run, int64_t k0, int64_t k1) {
        if (!fromBorders) {
            for (int64_t k = k0; k <= k1; ++k) {
                const GroupStroke stroke(run.Group(k));
                walk.Walk(stroke, 0, 1);
            }
            return;
        }
        bool loKnown = false, hiKnown = false;
        Tail atLo, atHi;
        auto low = [&]() -> const Tail& {
            if (!loKnown) atLo = tailOf(run.XAt(lo), loTail), loKnown = true;
            return atLo;
        };
        auto high = [&]() -> const Tail& {
            if (!hiKnown) atHi = tailOf(run.XAt(hi), hiTail), hiKnown = true;
            return atHi;
        };
        // The cursor stays in a register: the buffer is flushed after the
        // same commands as one Commit per command, as the walk does, would
        // flush it.
        char* at = out.Room();
        char* full = out.Full();
        auto command = [&](const char* name, const Tail& t, bool ends) {
            if (at >= full) {
                out.Commit(at);
                at = out.Room();
                full = out.Full();
            }
            at = put(at, name, t);
            if (ends) at = lineEnd(at);
        };
        for (int64_t k = k0; k <= k1; ++k) {
            const int64_t b = run.Band(k);
            if (b == part) {
                const Tail& l = low();
                command("PU", l, false);
                command("PD", l, false);
                command("PD", high(), false);
            } else if (b < part) {
                const Tail& l = low();
                command("PU", l, true);
                command("PD", l, true);
                command("PD", l, false);
            } else {
                const Tail& h = high();
                command("PU", h, false);
                command("PD", h, false);
                command("PD", h, true);
                command("PU", h, true);
            }
        }
        out.Commit(at);
    });
}

// The first part whose band can hold `y` (delta -1) or the last one
// (delta 2), one part wider on each side than the division says, which
// absorbs its rounding.
int64_t PartOfY(double y, int32_t parts, int delta) {
    const double limit = 1099511627776.0;  // 2^40, beyond every 32-bit border
    y = std::min(std::max(y, -limit), limit);
    double f = std::floor((y - MarkLineLow) / SegmentLength) + delta;
    return static_cast<int64_t>(std::min(std::max(f, 1.0), static_cast<double>(parts)));
}

constexpr int32_t kListedParts = 1 << 16;

}  // namespace

BandParts::BandParts(int32_t low, int32_t length, int32_t parts)
    : low_(low), length_(length), top_(int64_t{parts} * length), parts_(parts) {
    // (A band of one unit, or bands reaching past 2^32 units, are divided.)
    if (length >= 2 && parts >= 1 && top_ < (int64_t{1} << 32))
        reciprocal_ = UINT64_MAX / static_cast<uint64_t>(length) + 1;
}

void BandParts::Divided(int64_t lo, int64_t hi, int32_t parts, int32_t& first, int32_t& last) const {
    auto floorDiv = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    int64_t f = -floorDiv(low_ - lo, length_);  // ceil((lo - low) / length)
    int64_t l = floorDiv(hi - low_, length_) + 1;
    first = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(f, 1), parts));
    last = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(l, 1), parts));
}

namespace {

// Exactly, for the plan's bands.
inline void ExactParts(int64_t lo, int64_t hi, int32_t parts, int32_t& first, int32_t& last) {
    CurrentJob().gPlan.bands.Of(lo, hi, parts, first, last);
}

// The parts whose band plot stroke t can reach, from the plan's arrays
// (a plan that lists no strokes).
void PartsOf(const PartPlan& plan, int32_t t, int32_t parts, int32_t& first, int32_t& last) {
    if (plan.narrow[t]) {
        ExactParts(plan.lowY[t], plan.highY[t], parts, first, last);
    } else {
        first = plan.lowY[t];
        last = plan.highY[t];
    }
}

// The Y range of plot points s .. e: narrow when s <= e and every
// coordinate is a 32-bit value; `everywhere` when there is no point or a Y
// that cannot be read, which every part must then meet.
struct StrokeRange {
    bool narrow = false, everywhere = false;
    double lo = kInf, hi = -kInf;
};

StrokeRange RangeOf(int32_t s, int32_t e, const YBlocks& blocks) {
    StrokeRange r;
    if (s > e) {
        r.everywhere = true;
        return r;
    }
    // Nearly every stroke holds 32-bit values only, read straight from the
    // columns, and the whole blocks of points it holds from their lowest and
    // highest values. (A wide value's mark is the lowest int32_t, which no
    // 32-bit value is, so the lowest X and Y tell whether there is one.)
    const int32_t* xs = PltX.values.data();
    const int32_t* ys = PltY.values.data();
    int32_t lowX = INT32_MAX, low = INT32_MAX, high = INT32_MIN;
    auto points = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i <= to; ++i) {
            lowX = std::min(lowX, xs[i]);
            low = std::min(low, ys[i]);
            high = std::max(high, ys[i]);
        }
    };
    constexpr int32_t kBlock = YBlocks::kPoints;
    const int32_t firstBlock = s / kBlock + (s % kBlock != 0);
    const int32_t endBlock = std::min<int32_t>((e + 1) / kBlock, static_cast<int32_t>(blocks.lowX.size()));
    if (endBlock - firstBlock >= 2) {
        points(s, firstBlock * kBlock - 1);
        for (int32_t b = firstBlock; b < endBlock; ++b) {
            lowX = std::min(lowX, blocks.lowX[b]);
            low = std::min(low, blocks.low[b]);
            high = std::max(high, blocks.high[b]);
        }
        points(endBlock * kBlock, e);
    } else {
        points(s, e);
    }
    r.narrow = lowX != PointColumn::kWide && low != PointColumn::kWide;
    if (r.narrow) {
        r.lo = low;
        r.hi = high;
        return r;
    }
    for (int32_t i = s; i <= e; ++i) {
        // Past 32 bits only the side matters: PartOfY clamps there.
        double y;
        if (!PltY.ReadLevel(i, y)) {
            // Reading it fails in every part, which must then stop here.
            r.everywhere = true;
            break;
        }
        r.lo = std::min(r.lo, y);
        r.hi = std::max(r.hi, y);
    }
    return r;
}

// The parts whose band a stroke of range r can reach.
void PartsOf(const StrokeRange& r, int32_t parts, int32_t& first, int32_t& last) {
    first = 1;
    last = parts;
    if (r.narrow) {
        ExactParts(static_cast<int64_t>(r.lo), static_cast<int64_t>(r.hi), parts, first, last);
    } else if (r.everywhere) {
        // every part
    } else if (std::abs(r.lo) < 2147483648.0 && std::abs(r.hi) < 2147483648.0) {
        ExactParts(static_cast<int64_t>(r.lo), static_cast<int64_t>(r.hi), parts, first, last);
    } else {
        first = static_cast<int32_t>(PartOfY(r.lo, parts, -1));
        last = static_cast<int32_t>(PartOfY(r.hi, parts, 2));
    }
}

// Plot stroke t's range, once the plan's blocks are worked out.
StrokeRange PlotStrokeRange(int32_t t) {
    const PlainArray<int32_t>& bounds = StrokeBounds.Plot();
    return RangeOf(bounds[2 * t + 1], bounds[2 * t + 2], CurrentJob().gPlan.yBlocks);
}

// Whether plot stroke s .. e is one point of 32-bit values, and then its Y.
// (A job of single points is mostly such strokes: no range to work out.)
inline bool NarrowPoint(const int32_t* xs, const int32_t* ys, int32_t s, int32_t e, int32_t& y) {
    if (s != e) return false;
    y = ys[s];
    return xs[s] != PointColumn::kWide && y != PointColumn::kWide;
}

// The parts whose band each plot stroke can reach, stroke after stroke: a
// copy of what it reads, held in registers while the plan's lists are
// written.
struct StrokeParts {
    BandParts bands;
    const YBlocks* blocks;
    const int32_t* xs;
    const int32_t* ys;
    int32_t parts;

    explicit StrokeParts(const PartPlan& plan, int32_t parts)
        : bands(plan.bands), blocks(&plan.yBlocks), xs(PltX.values.data()), ys(PltY.values.data()), parts(parts) {}
    void Of(int32_t s, int32_t e, int32_t& first, int32_t& last) const {
        int32_t y;
        if (NarrowPoint(xs, ys, s, e, y)) {
            bands.Of(y, y, parts, first, last);
            return;
        }
        PartsOf(RangeOf(s, e, *blocks), parts, first, last);
    }
};

// Where a long plot stroke s .. e, listed for parts first .. last, is cut
// inside for those parts: cut(p, point) for each cut of part p, its later
// slice starting at `point`, in order. points[p]: part p's points since its
// last cut, counted on. A part's walk passes over a whole block of points
// outside its band at little cost, so a part counts only the points of
// the blocks that can reach its band, plus one a block for the others; a
// stroke sweeping through many bands is then cut into slices of about
// equal work for each part, at block starts. (Tests ask for slices of a
// few points: the pieces counted are then smaller than a block.)
template <class Cut>
void CutInside(int32_t s, int32_t e, int32_t first, int32_t last, int32_t slicePoints, std::vector<int64_t>& points,
               Cut&& cut) {
    const YBlocks& blocks = CurrentJob().gPlan.yBlocks;
    const int32_t unit = std::max<int32_t>(1, std::min<int32_t>(YBlocks::kPoints, slicePoints / 2));
    const int32_t parts = PartCount;
    for (int32_t p = first; p <= last; ++p) points[p] += (int64_t{e} - s + 1) / YBlocks::kPoints;
    const int32_t* ys = PltY.values.data();
    for (int64_t u = s; u <= e;) {
        const int32_t end = static_cast<int32_t>(std::min<int64_t>(e, (u / unit + 1) * unit - 1));
        // The parts its points can reach; a value kept aside may be anywhere.
        int32_t low = INT32_MAX, high = INT32_MIN;
        const int64_t b = u / YBlocks::kPoints;
        if (u % YBlocks::kPoints == 0 && end - u + 1 == YBlocks::kPoints && static_cast<size_t>(b) < blocks.low.size()) {
            low = blocks.low[b];
            high = blocks.high[b];
        } else {
            for (int64_t i = u; i <= end; ++i) {
                low = std::min(low, ys[i]);
                high = std::max(high, ys[i]);
            }
        }
        int32_t from = first, to = last;
        if (low != PointColumn::kWide) {
            ExactParts(low, high, parts, from, to);
            from = std::max(from, first);
            to = std::min(to, last);
        }
        const int64_t next = int64_t{end} + 1;
        for (int32_t p = from; p <= to; ++p) {
            points[p] += next - u;
            if (points[p] >= slicePoints && next <= e) {
                cut(p, static_cast<int32_t>(next));
                points[p] = 0;
            }
        }
        u = next;
    }
}

// Works out the plan, in `pieces` pieces of the job that `run` works side
// by side; every piece lists its strokes into places of their own, so each
// part's list comes out in the same order however many there are. With
// `slicePoints` above 0 the plan also says where a part written ahead is
// cut into slices.
void BuildPlan(int pieces = 1, const SideBySide& run = OneAfterAnother, int32_t slicePoints = 0) {
    PartPlan& gPlan = CurrentJob().gPlan;
    gPlan = PartPlan();
    gPlan.bands = BandParts(MarkLineLow, SegmentLength, PartCount);
    const int32_t plotBounds = StrokeBoundCount;  // before any bridging stroke
    gPlan.aligned = plotBounds % 2 == 0;
    if (!gPlan.aligned) {
        gPlan.built = true;
        return;
    }
    const int32_t parts = PartCount;
    const int32_t strokes = plotBounds / 2;
    gPlan.plotStrokes = strokes;
    gPlan.listed = parts <= kListedParts;
    // A piece counts its strokes for every part: beyond a few thousand parts
    // those counts would cost more than the pieces save.
    const int64_t countBytes = 2 * sizeof(int64_t) * (int64_t{parts} + 1);
    pieces = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(pieces, (int64_t{1} << 20) / countBytes)));
    pieces = std::min(pieces, std::max(strokes, 1));
    auto strokesOf = [&](int k, int32_t& from, int32_t& to) {
        from = static_cast<int32_t>(int64_t{strokes} * k / pieces);
        to = static_cast<int32_t>(int64_t{strokes} * (k + 1) / pieces);
    };

    // The lowest and highest Y and the lowest X of every block of the
    // plot's points; a block with a value kept aside is never passed over.
    // (Strokes of many points take their ranges from them.)
    YBlocks& yBlocks = gPlan.yBlocks;
    const size_t blocks = PltY.values.size() / YBlocks::kPoints;
    // (Left unset: each piece's thread is the first to touch its blocks.)
    int32_t* const blockLow = yBlocks.low.Append(blocks);
    int32_t* const blockHigh = yBlocks.high.Append(blocks);
    int32_t* const blockLowX = yBlocks.lowX.Append(blocks);
    run(pieces, [&](int k) {
        const int32_t* xs = PltX.values.data();
        const int32_t* ys = PltY.values.data();
        for (size_t b = blocks * k / pieces; b < blocks * (k + 1) / pieces; ++b) {
            // (Minima and maxima alone: the loop runs in vector registers.
            // A wide value's mark is the lowest int32_t, so the lowest Y
            // tells whether the block holds one.)
            int32_t low = INT32_MAX, high = INT32_MIN, lowX = INT32_MAX;
            for (size_t i = b * YBlocks::kPoints; i < (b + 1) * YBlocks::kPoints; ++i) {
                low = std::min(low, ys[i]);
                high = std::max(high, ys[i]);
                lowX = std::min(lowX, xs[i]);
            }
            blockLow[b] = low;
            blockHigh[b] = low == PointColumn::kWide ? INT32_MAX : high;
            blockLowX[b] = lowX;
        }
    });
    constexpr size_t kSpanBlocks = YBlocks::kSpanPoints / YBlocks::kPoints;
    const size_t spans = blocks / kSpanBlocks;
    int32_t* const spanLow = yBlocks.spanLow.Append(spans);
    int32_t* const spanHigh = yBlocks.spanHigh.Append(spans);
    for (size_t span = 0; span < spans; ++span) {
        int32_t low = INT32_MAX, high = INT32_MIN;
        for (size_t b = span * kSpanBlocks; b < (span + 1) * kSpanBlocks; ++b) {
            low = std::min(low, blockLow[b]);
            high = std::max(high, blockHigh[b]);
        }
        spanLow[span] = low;
        spanHigh[span] = high;
    }

    // Beyond any real job's part count every part looks at every stroke's
    // range, held per stroke.
    if (!gPlan.listed) {
        gPlan.narrow.resize(strokes);
        gPlan.lowY.resize(strokes);
        gPlan.highY.resize(strokes);
        run(pieces, [&](int k) {
            int32_t from, to;
            strokesOf(k, from, to);
            for (int32_t t = from; t < to; ++t) {
                const StrokeRange r = PlotStrokeRange(t);
                gPlan.narrow[t] = r.narrow;
                if (r.narrow) {
                    gPlan.lowY[t] = static_cast<int32_t>(r.lo);
                    gPlan.highY[t] = static_cast<int32_t>(r.hi);
                } else {
                    // A stroke that is not narrow keeps its parts where its Y
                    // range would be.
                    PartsOf(r, parts, gPlan.lowY[t], gPlan.highY[t]);
                }
            }
        });
        gPlan.built = true;
        return;
    }

    // Counted, then listed. The parts of a stroke of many points are held
    // for the listing, in the order of the strokes; those of a short stroke
    // are worked out again rather than held, as a job of many short strokes
    // would hold nearly as much as its points.
    constexpr int32_t kHeldPoints = 16;
    std::vector<std::vector<int64_t>> next(static_cast<size_t>(pieces));
    std::vector<std::vector<std::pair<int32_t, int32_t>>> held(static_cast<size_t>(pieces));
    const StrokeParts strokeParts(gPlan, parts);
    run(pieces, [&](int k) {
        std::vector<int64_t>& counts = next[k];
        counts.assign(static_cast<size_t>(parts) + 1, 0);
        int64_t* const count = counts.data();
        const StrokeParts partsOf = strokeParts;
        const int32_t* const bounds = StrokeBounds.Plot().data();
        int32_t from, to;
        strokesOf(k, from, to);
        for (int32_t t = from; t < to; ++t) {
            const int32_t s = bounds[2 * t + 1], e = bounds[2 * t + 2];
            int32_t first, last;
            partsOf.Of(s, e, first, last);
            if (int64_t{e} - s >= kHeldPoints) held[k].emplace_back(first, last);
            for (int32_t p = first; p <= last; ++p) ++count[p];
        }
    });
    // Each piece's strokes of part p go after those of the pieces before.
    gPlan.partFirst.assign(static_cast<size_t>(parts) + 1, 0);
    int64_t at = 0;
    for (int32_t p = 1; p <= parts; ++p) {
        gPlan.partFirst[p - 1] = at;
        for (std::vector<int64_t>& count : next) {
            const int64_t n = count[p];
            count[p] = at;
            at += n;
        }
    }
    gPlan.partFirst[parts] = at;
    // Left unset: each piece's thread is the first to touch its places (in
    // memory the job used before, when it has any for them).
    gPlan.partStrokes = std::move(CurrentJob().gListRoom);
    gPlan.partStrokes.clear();
    gPlan.partStrokes.ShrinkTo(static_cast<size_t>(at));
    int32_t* const listed = gPlan.partStrokes.Append(static_cast<size_t>(at));
    std::vector<std::vector<PartPlan::Cut>> cuts(static_cast<size_t>(pieces));
    run(pieces, [&](int k) {
        std::vector<int64_t>& place = next[k];
        // Points of each part's strokes since its last cut.
        std::vector<int64_t> points(slicePoints > 0 ? static_cast<size_t>(parts) + 1 : 0, 0);
        const std::pair<int32_t, int32_t>* heldParts = held[k].data();
        const StrokeParts partsOf = strokeParts;
        const int32_t* const bounds = StrokeBounds.Plot().data();
        int64_t* const places = place.data();
        int64_t* const pointsOf = points.data();
        const int64_t* const partFirst = gPlan.partFirst.data();
        const int64_t slice = slicePoints;
        int32_t from, to;
        strokesOf(k, from, to);
        for (int32_t t = from; t < to; ++t) {
            const int32_t s = bounds[2 * t + 1], e = bounds[2 * t + 2];
            int32_t first, last;
            if (int64_t{e} - s >= kHeldPoints) {
                first = heldParts->first;
                last = heldParts->second;
                ++heldParts;
            } else {
                partsOf.Of(s, e, first, last);
            }
            const int64_t n = std::max<int64_t>(int64_t{e} - s + 1, 1);
            if (slice > 0 && n <= 2 * slice) {
                // A part is cut after the stroke that fills its slice.
                for (int32_t p = first; p <= last; ++p) {
                    const int64_t at = places[p]++;
                    listed[at] = t;
                    pointsOf[p] += n;
                    if (pointsOf[p] >= slice) {
                        cuts[k].push_back({p, at + 1 - partFirst[p - 1]});
                        pointsOf[p] = 0;
                    }
                }
                continue;
            }
            for (int32_t p = first; p <= last; ++p) listed[place[p]++] = t;
            if (slicePoints <= 0) continue;
            CutInside(s, e, first, last, slicePoints, points, [&](int32_t p, int32_t point) {
                cuts[k].push_back({p, place[p] - 1 - gPlan.partFirst[p - 1], point});
            });
            for (int32_t p = first; p <= last; ++p) {
                if (points[p] >= slicePoints) {
                    cuts[k].push_back({p, place[p] - gPlan.partFirst[p - 1]});
                    points[p] = 0;
                }
            }
        }
    });
    for (const std::vector<PartPlan::Cut>& piece : cuts) {
        for (const PartPlan::Cut& cut : piece) {
            // Never after a part's last stroke.
            if (cut.point >= 0 || cut.at < gPlan.partFirst[cut.part] - gPlan.partFirst[cut.part - 1])
                gPlan.cuts.push_back(cut);
        }
    }
    // (A cut before a stroke comes before the cuts inside it.)
    std::sort(gPlan.cuts.begin(), gPlan.cuts.end(), [](const PartPlan::Cut& a, const PartPlan::Cut& b) {
        return a.part != b.part ? a.part < b.part : a.at != b.at ? a.at < b.at : a.point < b.point;
    });
    gPlan.built = true;
}

struct StrokeList {
    const int32_t* first;
    const int32_t* last;
    const int32_t* begin() const { return first; }
    const int32_t* end() const { return last; }
};

// The plot strokes (0-based numbers, ascending) whose range holds `part`.
StrokeList PlotStrokesOf(int32_t part) {
    const PartPlan& gPlan = CurrentJob().gPlan;
    if (part < 1 || static_cast<size_t>(part) >= gPlan.partFirst.size()) return {nullptr, nullptr};
    const int32_t* list = gPlan.partStrokes.data();
    return {list + gPlan.partFirst[part - 1], list + gPlan.partFirst[part]};
}

// A run of a part's plot strokes (positions in its stroke list, to = -1:
// to the end), and whether the part's bridging strokes follow it. It may
// start inside stroke `from`, at its point `fromPoint`, and end inside
// stroke `to`, before its point `toPoint` (-1: not inside).
struct Slice {
    int64_t from = 0, to = -1;
    int32_t fromPoint = -1, toPoint = -1;
    bool bridges = true;
};

// Whether every point s .. e is a pair of 32-bit values inside the band
// (looked at a block of points at a time: a stroke that leaves the band is
// mostly told early).
bool Inside(const int32_t* xs, const int32_t* ys, int32_t s, int32_t e, const Band& band) {
    for (int32_t j = s; j <= e; j += YBlocks::kPoints) {
        const int32_t last = std::min(e, j + (YBlocks::kPoints - 1));
        int32_t lowX = INT32_MAX, low = INT32_MAX, high = INT32_MIN;
        for (int32_t k = j; k <= last; ++k) {
            lowX = std::min(lowX, xs[k]);
            low = std::min(low, ys[k]);
            high = std::max(high, ys[k]);
        }
        if (lowX == PointColumn::kWide || low == PointColumn::kWide || low < band.lo || high > band.hi) return false;
    }
    return true;
}

void WalkPart(PartOutput& out, const Band& band, int32_t part, int32_t boundCount, bool middle,
              const Slice& slice = Slice()) {
    PartPlan& gPlan = CurrentJob().gPlan;
    if (!gPlan.built) BuildPlan();
    StrokeWalk walk(out, band);
    const PartWorkPoints work;
    if (!gPlan.aligned) {
        for (int32_t k = 1; k <= boundCount / 2; ++k) walk.Walk(work, StrokeBounds[2 * k - 1], StrokeBounds[2 * k]);
        return;
    }
    // The plot's strokes lie among the plot's points. Most lie wholly inside
    // one band: the pen goes down at the first point and draws every point.
    PlotPoints plot;
    plot.blocks = &gPlan.yBlocks;
    const int32_t* xs = PltX.values.data();
    const int32_t* ys = PltY.values.data();
    // Points a .. b of stroke s .. e, as the stroke's walk writes them. When
    // they and the points just before and after them in the stroke lie
    // inside, no crossing is written.
    auto walkPoints = [&](int32_t s, int32_t e, int32_t a, int32_t b) {
        if (a <= b && Inside(xs, ys, a > s ? a - 1 : a, b < e ? b + 1 : b, band)) {
            // The cursor stays in a register: the buffer is flushed after the
            // same commands as one Commit per command would flush it.
            char* at = a == s ? PutCommand(out.Room(), "PU", xs[s], ys[s]) : out.Room();
            char* full = out.Full();
            for (int32_t j = a; j <= b; ++j) {
                if (at >= full) {
                    out.Commit(at);
                    at = out.Room();
                    full = out.Full();
                }
                at = PutCommand(at, "PD", xs[j], ys[j]);
            }
            out.Commit(at);
            return;
        }
        walk.Walk(plot, s, e, a, b);
    };
    auto walkStroke = [&](int32_t t) {
        const int32_t s = StrokeBounds[2 * t + 1], e = StrokeBounds[2 * t + 2];
        walkPoints(s, e, s, e);
    };
    if (gPlan.listed) {
        StrokeList list = PlotStrokesOf(part);
        const int32_t* end = slice.to < 0 ? list.end() : list.begin() + slice.to;
        const int32_t* from = list.begin() + slice.from;
        if (slice.fromPoint >= 0) {
            const int32_t t = *from++;
            const int32_t e = StrokeBounds[2 * t + 2];
            const bool endsHere = slice.toPoint >= 0 && slice.to == slice.from;
            walkPoints(StrokeBounds[2 * t + 1], e, slice.fromPoint, endsHere ? slice.toPoint - 1 : e);
            if (endsHere) return;
        }
        // A part's strokes lie far apart in a job of many short strokes in
        // many parts: their bounds and first points are asked for a few
        // strokes ahead, so that they are there when the walk needs them.
        const int32_t* bounds = StrokeBounds.Plot().data();
        constexpr ptrdiff_t kBoundsAhead = 16, kPointsAhead = 8;
        for (const int32_t* t = from; t < end; ++t) {
            if (end - t > kBoundsAhead) __builtin_prefetch(bounds + 2 * t[kBoundsAhead] + 1);
            if (end - t > kPointsAhead) {
                const int32_t ahead = bounds[2 * t[kPointsAhead] + 1];
                __builtin_prefetch(xs + ahead);
                __builtin_prefetch(ys + ahead);
            }
            walkStroke(*t);
        }
        if (slice.toPoint >= 0) {
            const int32_t s = StrokeBounds[2 * *end + 1];
            walkPoints(s, StrokeBounds[2 * *end + 2], s, slice.toPoint - 1);
        }
    } else {
        for (int32_t t = 0; t < gPlan.plotStrokes; ++t) {
            int32_t first, last;
            PartsOf(gPlan, t, PartCount, first, last);
            if (first <= part && part <= last) walkStroke(t);
        }
    }
    if (!middle || !slice.bridges) return;
    // Every group registered in the stroke index (the last ones may be cut
    // off when the index count says so) whose stroke can write into the
    // part: those of its own band and of the two next to it.
    const int32_t registered = (boundCount - 2 * gPlan.plotStrokes) / 2;
    if (registered <= 0) return;
    PartPoints.groups.Index();  // done already when parts are written ahead
    WriteNearGroups(out, walk, band, part, static_cast<size_t>(registered));
}

struct Failure {
    int32_t number = 0;
    std::string description;
};

// Runs a writer's body: what it wrote before a failure stays in the file,
// unless writing it fails first. Returns the failure, if any.
template <class Body>
std::optional<Failure> RunBody(PartOutput& out, Body body) {
    try {
        try {
            body(out);
            out.Flush();
        } catch (const ProgramError&) {
            out.Flush();
            throw;
        } catch (const std::bad_alloc&) {
            out.Flush();
            throw ProgramError(err::kOutOfMemory, "Out of memory");
        }
    } catch (const ProgramError& failure) {
        return Failure{failure.number, failure.description};
    }
    return std::nullopt;
}

enum class Writer { kFirst, kLast, kMiddle };

const char* ProcedureOf(Writer writer) {
    switch (writer) {
    case Writer::kFirst: return "PrintFirstPart";
    case Writer::kLast: return "PrintSecondPart";
    case Writer::kMiddle: return "Command1_Click";
    }
    return "";
}

// The body of part `part`'s writer, with `boundCount` entries of the stroke
// index. Borders are computed when it starts, in 32 bits.
void WriteBody(PartOutput& out, Writer writer, int32_t part, int32_t boundCount, const Slice& slice = Slice()) {
    Band band;
    if (writer != Writer::kFirst) {
        band.loBorder = CheckedAdd(MarkLineLow, CheckedMul(CheckedAdd(part, -1), SegmentLength));
        band.lo = band.loBorder;
    }
    if (writer == Writer::kFirst) {
        band.hiBorder = CheckedAdd(MarkLineLow, SegmentLength);
        band.hi = band.hiBorder;
    } else if (writer == Writer::kMiddle) {
        band.hiBorder = CheckedAdd(MarkLineLow, CheckedMul(part, SegmentLength));
        band.hi = band.hiBorder;
        band.lineEnds = true;
    }
    WalkPart(out, band, part, boundCount, writer == Writer::kMiddle, slice);
}

}  // namespace

// --- Parts written ahead on other threads ---------------------------------
//
// Every part's bytes depend only on what the division has worked out before
// its first part file is created, so worker threads write the parts ahead
// into memory, lowest part first, while the division's own thread creates,
// fills and closes the files and shows the messages in the order it always
// did. A part of many points is cut into slices of its stroke list, written
// side by side, so that even a job of few parts keeps every worker busy.
// Bytes held for slices not yet being filled are limited, so memory stays
// bounded; the slice being filled is never held back.
class PartPipeline {
public:
    struct Task {
        Writer writer;
        int32_t part;
        int32_t boundCount;
        Slice slice;
    };

    // Starts `workers` threads, which wait for work. Slices not yet being
    // filled hold at most `heldLimit` buffers; `oneBlock`: the buffers are
    // cut from one block on large pages. The first are cut from `first`,
    // storage whose pages were touched before (the reader's): a fresh page
    // costs the system more than the bytes written into it.
    PartPipeline(int workers, size_t heldLimit, bool oneBlock, Storage first = Storage())
        : workers_(static_cast<size_t>(workers)),
          heldLimit_(std::max<size_t>(heldLimit, 2)),
          first_(std::move(first)),
          firstBuffers_(first_.size() / PartOutput::kBufferSize),
          blockTried_(!oneBlock) {
        try {
            for (int w = 0; w < workers; ++w) threads_.emplace_back([this] { Work(); });
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~PartPipeline() { Stop(); }
    PartPipeline(const PartPipeline&) = delete;
    PartPipeline& operator=(const PartPipeline&) = delete;

    int Workers() const { return static_cast<int>(threads_.size()); }

    // Runs work(k) for k = 0 .. n - 1 on this thread and the workers (a
    // worker takes a piece before its next slice); returns when all have
    // run, with the first failure.
    void Together(int n, const std::function<void(int)>& work) {
        std::unique_lock<std::mutex> lock(mutex_);
        piece_ = &work;
        piecesGiven_ = 0;
        pieceCount_ = piecesLeft_ = n;
        workerWake_.notify_all();
        RunPieces(lock);
        mainWake_.wait(lock, [&] { return piecesLeft_ == 0; });
        piece_ = nullptr;
        std::exception_ptr error = pieceError_;
        pieceError_ = nullptr;
        lock.unlock();
        if (error) std::rethrow_exception(error);
    }

    // Gives the slices of the next parts, in order (a part's slices one
    // after the other), from the first part written ahead on.
    void Add(const std::vector<Task>& tasks) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Task& task : tasks) {
            if (tasks_.empty() || task.part != tasks_.back().part) firstOfPart_.push_back(tasks_.size());
            tasks_.push_back(task);
            streams_.emplace_back();
        }
        workerWake_.notify_all();
    }
    bool Empty() {
        std::lock_guard<std::mutex> lock(mutex_);
        return tasks_.empty();
    }
    // No more slices come: a worker without one ends.
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        workerWake_.notify_all();
    }

    // Fills `file` with part `part` as its writer would write it and reports
    // the writer's failure. False when no worker writes that part with
    // those stroke index entries.
    bool Drain(int32_t part, Writer writer, int32_t boundCount, OutputFile& file) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The parts are consecutive from the first one on.
        if (tasks_.empty() || part < tasks_.front().part) return false;
        const size_t which = static_cast<size_t>(part - tasks_.front().part);
        if (which >= firstOfPart_.size()) return false;
        const size_t first = firstOfPart_[which];
        const size_t last = which + 1 < firstOfPart_.size() ? firstOfPart_[which + 1] : tasks_.size();
        if (tasks_[first].writer != writer || tasks_[first].boundCount != boundCount) return false;
        std::optional<Failure> failure;
        std::exception_ptr error;
        bool ended = false;  // the writer would have stopped here
        std::vector<Chunk> taken;
        for (size_t index = first; index < last; ++index) {
            Stream& stream = streams_[index];
            head_ = index;
            workerWake_.notify_all();
            for (;;) {
                // Woken for a few buffers at a time: a wake-up for every one
                // costs more than the writing it waits for.
                mainWake_.wait(lock, [&] { return stream.chunks.size() >= kBatch || stream.done; });
                if (stream.chunks.empty()) break;
                // All that is there is written in one go, the lock let go.
                taken.assign(stream.chunks.begin(), stream.chunks.end());
                stream.chunks.clear();
                lock.unlock();
                for (const Chunk& chunk : taken) {
                    if (ended) break;
                    try {
                        file.Write(chunk.data, chunk.size);
                    } catch (const ProgramError& e) {
                        failure = Failure{e.number, e.description};
                        ended = true;
                    }
                }
                lock.lock();
                const size_t before = held_;
                held_ -= taken.size();
                for (const Chunk& chunk : taken) spare_.push_back(chunk.data);
                // Workers wait only at the limits, and are woken once half
                // the buffers held are written (or the slice being written
                // may hold more again), not for every buffer.
                if ((before > heldLimit_ / 2 && held_ <= heldLimit_ / 2) || (before >= HeadLimit() && held_ < HeadLimit()))
                    workerWake_.notify_all();
            }
            // The writer stops at the first failure: what later slices wrote
            // is dropped.
            if (!ended && (stream.error || stream.failure)) {
                error = stream.error;
                failure = stream.failure;
                ended = true;
            }
        }
        lock.unlock();
        if (error) std::rethrow_exception(error);
        if (failure) ReportWriterFailure(ProcedureOf(writer), failure->number, failure->description);
        return true;
    }

private:
    struct Chunk {
        char* data;
        size_t size;
    };
    struct Stream {
        std::deque<Chunk> chunks;
        bool done = false;
        std::optional<Failure> failure;
        std::exception_ptr error;
    };
    struct Stopped {};

    // A worker writes no file: its buffers are handed over whole.
    class NoFile : public OutputFile {
    public:
        void Write(const char*, size_t) override {}
        void Close() override {}
    };

    // A worker's part file: its full buffers go to the slice's stream.
    class StreamSink : public PartOutput::Sink {
    public:
        StreamSink(PartPipeline& pipeline, size_t index) : pipeline_(pipeline), index_(index) {}
        char* Hand(char* full, size_t size) override { return pipeline_.Hold(index_, full, size); }

    private:
        PartPipeline& pipeline_;
        size_t index_;
    };

    // Buffers the division's thread takes at a time.
    static constexpr size_t kBatch = 4;

    // For a large job the buffers are cut from one block on large pages (the
    // platform's buffer storage), which holds as many as are ever held at
    // once. A buffer is filled on one thread and read by the kernel for
    // another: on small pages each of its pages costs a fault when first
    // filled and again when the kernel first reads it (measured on the
    // build machine: 52 fresh 64 KB buffers took 10-27 ms to fill and 5-13
    // ms to write to a file, against 1 ms once their pages were large).
    size_t BlockBytes() const {
        // Held, being filled, and taken by the division's thread.
        const size_t most = HeadLimit() + 2 * workers_ + kBatch;
        return most > firstBuffers_ ? (most - firstBuffers_) * PartOutput::kBufferSize : 0;
    }
    // An empty buffer; the caller holds the lock.
    char* Spare() {
        if (!spare_.empty()) {
            char* buffer = spare_.back();
            spare_.pop_back();
            return buffer;
        }
        if (firstCut_ < firstBuffers_) return first_.get() + PartOutput::kBufferSize * firstCut_++;
        if (!block_ && !blockTried_ && BlockBytes() > 0) {
            blockTried_ = true;
            block_ = Storage(BlockBytes());
            blockBuffers_ = block_.size() / PartOutput::kBufferSize;
        }
        if (block_ && cut_ < blockBuffers_) return block_.get() + PartOutput::kBufferSize * cut_++;
        pool_.emplace_back(new char[PartOutput::kBufferSize]);
        return pool_.back().get();
    }

    // The slice being written to its file may hold more, so that it never
    // waits for the slices after it, but not without end.
    size_t HeadLimit() const { return 2 * heldLimit_ + workers_; }

    char* Hold(size_t index, char* full, size_t size) {
        std::unique_lock<std::mutex> lock(mutex_);
        streams_[index].chunks.push_back({full, size});
        ++held_;
        if (index == head_ && streams_[index].chunks.size() >= kBatch) mainWake_.notify_one();
        workerWake_.wait(lock, [&] { return stop_ || held_ < (index <= head_ ? HeadLimit() : heldLimit_); });
        if (stop_) throw Stopped();
        return Spare();
    }

    bool PieceWaiting() const { return piece_ && piecesGiven_ < pieceCount_; }

    // Runs the pieces not yet taken; `lock` is held between them.
    void RunPieces(std::unique_lock<std::mutex>& lock) {
        while (PieceWaiting()) {
            const int k = piecesGiven_++;
            const std::function<void(int)>& work = *piece_;
            lock.unlock();
            std::exception_ptr error;
            try {
                work(k);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && !pieceError_) pieceError_ = error;
            if (--piecesLeft_ == 0) mainWake_.notify_all();
        }
    }

    void Work() {
        char* buffer = nullptr;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            workerWake_.wait(lock, [&] { return stop_ || PieceWaiting() || next_ < tasks_.size() || closed_; });
            if (stop_) return;
            if (PieceWaiting()) {
                RunPieces(lock);
                continue;
            }
            if (next_ == tasks_.size()) return;
            const size_t index = next_++;
            const Task task = tasks_[index];
            if (!buffer) buffer = Spare();
            lock.unlock();
            StreamSink sink(*this, index);
            NoFile file;
            PartOutput out(file, buffer, sink);
            std::optional<Failure> failure;
            std::exception_ptr error;
            try {
                failure = RunBody(
                    out, [&](PartOutput& o) { WriteBody(o, task.writer, task.part, task.boundCount, task.slice); });
            } catch (const Stopped&) {
                return;
            } catch (...) {
                error = std::current_exception();
            }
            buffer = out.Buffer();
            lock.lock();
            Stream& stream = streams_[index];
            stream.done = true;
            stream.failure = std::move(failure);
            stream.error = error;
            if (index == head_) mainWake_.notify_one();
        }
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            workerWake_.notify_all();
        }
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    const size_t workers_;
    const size_t heldLimit_;
    // The slices given so far; a worker reads them only under the lock, as
    // more may be added.
    std::deque<Task> tasks_;
    std::deque<Stream> streams_;
    std::vector<size_t> firstOfPart_;  // the first task of each part
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable mainWake_;    // buffers or the end of the slice being written; pieces done
    std::condition_variable workerWake_;  // a limit left behind, the next slice's turn, pieces or slices given
    size_t next_ = 0;   // the next task a worker takes
    size_t head_ = 0;   // the task whose bytes are being written to its file
    size_t held_ = 0;   // buffers held in the streams
    Storage first_;  // the first buffers, in storage touched before (see PartPipeline())
    size_t firstBuffers_, firstCut_ = 0;
    Storage block_;  // most buffers
    bool blockTried_;
    size_t blockBuffers_ = 0;
    size_t cut_ = 0;  // buffers cut from it
    std::vector<std::unique_ptr<char[]>> pool_;  // the others
    std::vector<char*> spare_;  // buffers written out, to be used again
    bool closed_ = false;
    bool stop_ = false;
    // The pieces being run together.
    const std::function<void(int)>* piece_ = nullptr;
    int piecesGiven_ = 0, pieceCount_ = 0, piecesLeft_ = 0;
    std::exception_ptr pieceError_;
};

namespace {

Writer WriterOf(int32_t part) {
    return part == 1 ? Writer::kFirst : part == PartCount ? Writer::kLast : Writer::kMiddle;
}

// The part being written by its own writer: through the pipeline when the
// job has one for it, else straight into the file.
void WritePart(Writer writer, OutputFile& file) {
    SplitJob& job = CurrentJob();
    if (job.gPipeline && job.gPipeline->Drain(PrintSegments, writer, StrokeBoundCount, file)) return;
    PartOutput out(file);
    std::optional<Failure> failure =
        RunBody(out, [&](PartOutput& o) { WriteBody(o, writer, PrintSegments, StrokeBoundCount); });
    if (failure) ReportWriterFailure(ProcedureOf(writer), failure->number, failure->description);
}

}  // namespace

bool NarrowStrokeRange(int32_t t, int32_t& lowY, int32_t& highY) {
    PartPlan& gPlan = CurrentJob().gPlan;
    if (!gPlan.built) BuildPlan();
    if (!gPlan.aligned) return false;
    const PlainArray<int32_t>& bounds = StrokeBounds.Plot();
    int32_t y;
    if (NarrowPoint(PltX.values.data(), PltY.values.data(), bounds[2 * t + 1], bounds[2 * t + 2], y)) {
        lowY = highY = y;
        return true;
    }
    const StrokeRange r = PlotStrokeRange(t);
    if (!r.narrow) return false;
    lowY = static_cast<int32_t>(r.lo);
    highY = static_cast<int32_t>(r.hi);
    return true;
}

void OneAfterAnother(int n, const std::function<void(int)>& work) {
    for (int k = 0; k < n; ++k) work(k);
}

int32_t PartWorkers = 0;
int32_t PartSlicePoints = 1 << 15;

namespace {
constexpr int32_t kThreadedPoints = 1 << 16;
// A job of this many points or more holds far more memory than the parts
// written ahead do.
constexpr int32_t kLargeJobPoints = 1 << 20;

// The threads that write a job's parts ahead, for a job whose last point is
// `lastPoint`; none below 1.
int WorkersFor(int32_t lastPoint) {
    // Unasked, threads only for a job of many points: below that, starting
    // them costs more than the writing they take over.
    int workers = 0;
    if (PartWorkers > 0) workers = PartWorkers;
    else if (PartWorkers == 0 && lastPoint >= kThreadedPoints)
        workers = static_cast<int>(std::min(std::thread::hardware_concurrency(), 4u));
    return workers < 1 || (PartWorkers == 0 && workers < 2) ? 0 : workers;
}

std::shared_ptr<PartPipeline> NewPipeline(int workers, int32_t lastPoint) {
    // The slices not yet being written to their files may hold more of a
    // larger job, which keeps the workers busy while the parts before them
    // are written; their memory stays a small part of the points' own
    // (measured on jobs of 2,000,000 points in 8 parts, buffers of 256 KB:
    // 24 buffers against 16, the long stroke 56 -> 51 ms and the scattered
    // strokes 64 -> 62 ms, 2 MB more at the peak; 30 gained 3 ms more on
    // the scattered strokes for 2 MB more again, which took the peak past
    // one and a half times the job).
    const size_t held = std::min<size_t>(std::max<size_t>(static_cast<size_t>(lastPoint) >> 16, 16), 24);
    return std::make_shared<PartPipeline>(workers, held, lastPoint >= kLargeJobPoints,
                                          std::move(CurrentJob().gReadRoom));
}

// The pipeline's workers and this thread side by side.
SideBySide TogetherOn(PartPipeline* pipeline) {
    return [pipeline](int n, const std::function<void(int)>& work) { pipeline->Together(n, work); };
}
}  // namespace

void StartPartWorkers() {
    SplitJob& job = CurrentJob();
    if (job.gPipeline) return;
    const int32_t lastPoint = static_cast<int32_t>(PltPen.size()) - 1;
    // A smaller job may turn out to be made of bridging strokes, and gets
    // no threads before that is known (see StartPartWriters).
    if (PartWorkers == 0 && lastPoint < kLargeJobPoints) return;
    const int workers = WorkersFor(lastPoint);
    if (workers < 1) return;
    try {
        job.gPipeline = NewPipeline(workers, lastPoint);
    } catch (const std::system_error&) {
        // No threads to be had: every part is written by its own writer.
    } catch (const std::bad_alloc&) {
        // Nor the memory for them: likewise.
    }
}

SideBySide PartWorkersSideBySide(int& pieces) {
    PartPipeline* pipeline = CurrentJob().gPipeline.get();
    pieces = pipeline && pipeline->Empty() ? pipeline->Workers() + 1 : 1;
    if (pieces == 1) return OneAfterAnother;
    return TogetherOn(pipeline);
}

void StartPartWriters() {
    SplitJob& job = CurrentJob();
    // Workers started before the stroke index was built have nothing yet.
    if (job.gPipeline && !job.gPipeline->Empty()) return;
    std::shared_ptr<PartPipeline> pipeline = std::move(job.gPipeline);
    const int workers = WorkersFor(LastPointIndex);
    if (workers < 1) return;
    try {
        PartPlan& gPlan = job.gPlan;
        if (!pipeline) {
            // A smaller job: its plan and its bridging strokes take little
            // time here, and one made mostly of bridging strokes starts no
            // threads (they cost it more than they take over: measured 8%
            // on a job of frame-spanning segments in 8 parts).
            if (!gPlan.built) BuildPlan(1, OneAfterAnother, PartSlicePoints);
            if (PartCount >= 3) {
                WorkOutBridging();
                if (PartWorkers == 0 && PartPoints.groups.size() > static_cast<size_t>(LastPointIndex)) return;
            }
            pipeline = NewPipeline(workers, LastPointIndex);
        }
        // Everything a writer reads is worked out before it runs: the plan
        // (on the workers and this thread) before any part, and the bridging
        // strokes before the middle parts.
        if (!gPlan.built) {
            BuildPlan(pipeline->Workers() + 1, TogetherOn(pipeline.get()), PartSlicePoints);
        }
        // A part's slices, cut where the plan says.
        std::vector<PartPipeline::Task> tasks;
        auto addSlices = [&](int32_t part, int32_t boundCount) {
            PartPipeline::Task task{WriterOf(part), part, boundCount, Slice()};
            if (gPlan.aligned && gPlan.listed) {
                auto cut = std::lower_bound(gPlan.cuts.begin(), gPlan.cuts.end(), part,
                                            [](const PartPlan::Cut& c, int32_t p) { return c.part < p; });
                for (; cut != gPlan.cuts.end() && cut->part == part; ++cut) {
                    task.slice.to = cut->at;
                    task.slice.toPoint = cut->point;
                    task.slice.bridges = false;
                    tasks.push_back(task);
                    task.slice.from = task.slice.to;
                    task.slice.fromPoint = task.slice.toPoint;
                }
                task.slice.to = -1;
                task.slice.toPoint = -1;
                task.slice.bridges = true;
            }
            tasks.push_back(task);
        };
        // The parts before the first middle one read no bridging strokes: of
        // a large job (or when the number of workers is given) they are
        // being written while this thread works those out. Of a smaller
        // one, which may turn out to be made of bridging strokes, they wait
        // until that is known: its parts are then all written by their own
        // writers, with no buffers held beside them.
        int32_t part = PrintSegments;
        for (; part <= PartCount && WriterOf(part) != Writer::kMiddle; ++part) addSlices(part, StrokeBoundCount);
        const bool early = PartWorkers != 0 || LastPointIndex >= kLargeJobPoints;
        if (early) {
            pipeline->Add(tasks);
            tasks.clear();
        }
        if (part <= PartCount) {
            // Its scans on the workers too: those writing the parts before
            // take them between their slices.
            WorkOutBridging(pipeline->Workers() + 1, TogetherOn(pipeline.get()));
            // A part's bridging strokes are written in one piece: a job
            // made mostly of them keeps one thread busy while the others
            // wait, and pays for handing the bytes over (measured: 1.4x
            // slower on a job of frame-spanning segments in 32 parts).
            // Its middle parts are then written by their own writer.
            if (PartWorkers != 0 || PartPoints.groups.size() <= static_cast<size_t>(LastPointIndex)) {
                const int32_t middleBounds = static_cast<int32_t>(StrokeBounds.size()) - 1;
                if (gPlan.aligned) PartPoints.groups.Index();
                for (; part <= PartCount; ++part)
                    addSlices(part, WriterOf(part) == Writer::kMiddle ? middleBounds : StrokeBoundCount);
            } else if (!early) {
                tasks.clear();
            }
        }
        pipeline->Add(tasks);
    } catch (const std::system_error&) {
        // No threads to be had: every part is written by its own writer.
    } catch (const std::bad_alloc&) {
        // Nor the memory: the writers work it out, and report it if it fails.
    }
    // What was given to the workers is written ahead; what was not, by the
    // parts' own writers.
    if (!pipeline || pipeline->Empty()) return;
    pipeline->Close();
    job.gPipeline = std::move(pipeline);
}

void PrintFirstPart(OutputFile& file) { WritePart(Writer::kFirst, file); }

void PrintSecondPart(OutputFile& file) { WritePart(Writer::kLast, file); }

void Command1_Click(OutputFile& file) { WritePart(Writer::kMiddle, file); }

}  // namespace vantrel
