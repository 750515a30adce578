// The segmented plot output (module DIVSegment): the program-wide
// segmentation state and the procedures that share it.
//
// The plot's coordinates are held as 32-bit integers instead of the decimal
// texts the tool has always kept; every observable result (part-file bytes,
// messages, their order and count) is the same. A value that a 32-bit
// integer cannot hold keeps its exact decimal text aside (PointColumn), so
// that text comparisons stay exact and "reading it as a number" gives the
// nearest double, or the Overflow failure when it is beyond any double.
//
// Only segment/DIVSegment.h is the module's public face (PartCount,
// DivideSegments); this header is for the module's own files and its tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Memory.h"
#include "platform/Platform.h"

namespace vantrel {

// A growing array of plain values whose storage grows where it lies when
// the allocator can (GrowStorage): a large column is neither copied into
// fresh pages nor held twice while it grows, and sits on large pages where
// the system has them. Room made by Append is left unset, so
// that its pages are touched first by whoever fills it (the reader's
// threads each fill their own block's room).
template <class T>
class PlainArray {
public:
    PlainArray() = default;
    PlainArray(const PlainArray& other) { *this = other; }
    PlainArray(PlainArray&& other) noexcept { Swap(other); }
    PlainArray& operator=(const PlainArray& other) {
        if (this != &other) {
            clear();
            if (!other.empty()) std::memcpy(Append(other.size_), other.data_, other.size_ * sizeof(T));
        }
        return *this;
    }
    PlainArray& operator=(PlainArray&& other) noexcept {
        PlainArray gone;
        gone.Swap(other);
        Swap(gone);
        return *this;
    }
    ~PlainArray() {
        if (!lent_) ReleaseStorage(data_, capacity_ * sizeof(T));
    }
    // Has an empty array hold its values in `n` values of room at `at`,
    // which its owner keeps for as long as the array lives: growing past
    // them moves the values into storage of the array's own.
    void Lend(T* at, size_t n) {
        PlainArray gone;
        Swap(gone);
        data_ = at;
        capacity_ = n;
        lent_ = true;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    const T& operator[](size_t k) const { return data_[k]; }
    const T* data() const { return data_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    const T& back() const { return data_[size_ - 1]; }
    T& back() { return data_[size_ - 1]; }
    void reserve(size_t n) {
        if (n > capacity_) Grow(n);
    }
    void push_back(T v) {
        if (size_ == capacity_) Grow(size_ + 1);
        data_[size_++] = v;
    }
    // Room for n more, returned for the caller to fill.
    T* Append(size_t n) {
        if (capacity_ - size_ < n) Grow(size_ + n);
        T* at = data_ + size_;
        size_ += n;
        return at;
    }
    void resize(size_t n) {  // shrinking only
        if (n < size_) size_ = n;
    }
    // Keeps room for n values (at most as many as it holds) and gives the
    // rest of its memory back where the allocator can.
    void ShrinkTo(size_t n) {
        n = std::max(n, size_);
        if (n == 0 || n >= capacity_ || lent_) return;
        if (void* kept = ShrinkStorage(data_, capacity_ * sizeof(T), n * sizeof(T))) {
            data_ = static_cast<T*>(kept);
            capacity_ = n;
        }
    }
    void clear() { size_ = 0; }

private:
    void Swap(PlainArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(lent_, other.lent_);
    }
    void Grow(size_t least) {
        size_t capacity = std::max<size_t>({least, capacity_ + capacity_ / 2, 64 / sizeof(T)});
        if (capacity > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* grown;
        if (lent_) {
            grown = GrowStorage(nullptr, 0, 0, capacity * sizeof(T));
            if (grown && size_ > 0) std::memcpy(grown, data_, size_ * sizeof(T));
        } else {
            grown = GrowStorage(data_, size_ * sizeof(T), capacity_ * sizeof(T), capacity * sizeof(T));
        }
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
        lent_ = false;
    }

    T* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
    bool lent_ = false;  // the room is another's
};

// One coordinate column of the plot (X or Y of every point).
class PointColumn {
public:
    // Marks a value kept aside (a wide value). INT32_MIN itself is kept
    // aside too.
    static constexpr int32_t kWide = INT32_MIN;

    PlainArray<int32_t> values;

    int32_t size() const { return static_cast<int32_t>(values.size()); }
    bool IsWide(int32_t i) const { return values[i] == kWide; }
    // Whether reading the value as a number succeeds.
    bool Readable(int32_t i) const { return !IsWide(i) || !(WideAt(i).high & kOverflows); }
    // The value read as a number (double). Throws ProgramError 6 (Overflow)
    // for a value beyond the double range.
    double Number(int32_t i) const {
        int32_t v = values[i];
        return v != kWide ? static_cast<double>(v) : WideNumber(WideAt(i));
    }
    // A number that lies on the same side of every 32-bit value, and of
    // either infinity, as Number(i), and fails where it fails. A wide value
    // other than -2147483648 lies beyond every 32-bit value, so its sign
    // tells where, without reading its digits.
    double Level(int32_t i) const {
        int32_t v = values[i];
        if (v != kWide) return static_cast<double>(v);
        double level;
        if (!ReadLevel(i, level)) ThrowOverflow();
        return level;
    }
    // Level(i) where it can be read, else false.
    bool ReadLevel(int32_t i, double& level) const {
        int32_t v = values[i];
        if (v != kWide) {
            level = v;
            return true;
        }
        if (unusual_ == 0) {
            level = (marks_[Word(i)].negative >> Bit(i)) & 1 ? -kBeyond : kBeyond;
            return true;
        }
        const Wide w = WideAt(i);
        if (w.high & kOverflows) return false;
        level = WideLevel(w);
        return true;
    }
    // Whether the decimal texts of two values are the same.
    bool SameText(int32_t a, const PointColumn& other, int32_t b) const;
    std::string Text(int32_t i) const;

    void Push(int32_t v);
    // A wide value of fewer than 38 digits, by its magnitude's high and low
    // 64 bits.
    void PushWide(bool negative, uint64_t high, uint64_t low) {
        ReserveWide(0);
        AddWide({high | (negative ? kNegative : 0), low});
    }
    // digits: decimal digits without leading zeros (non-empty, not "0").
    void PushWide(bool negative, std::string_view digits);
    void Truncate(int32_t n);
    // Adds another column's values after this one's: its wide values at
    // once, room left unset for the others, to be copied from
    // block.values into the room returned.
    int32_t* AppendBlock(const PointColumn& block);
    void Clear() {
        values.clear();
        marks_.clear();
        units_.clear();
        long_.clear();
        texts_.clear();
        unusual_ = 0;
    }

private:
    static constexpr double kBeyond = 0x1p40;  // beyond every 32-bit value
    static size_t Word(int32_t i) { return static_cast<uint32_t>(i) / 64; }
    static unsigned Bit(int32_t i) { return static_cast<uint32_t>(i) % 64; }
    // The wide values follow one another in `units_` in index order, one
    // or two 8-byte units each, and are found from an index in constant
    // time: bit i % 64 of word i / 64 is set for a wide value at index i,
    // in `big` too for one of two units, and each word counts the units
    // before it. The words end with the one of the last wide value, so that
    // a wide value added later changes no count. The sign of each is marked
    // beside it.
    struct MarkWord {
        uint64_t wide, negative, big;
        uint64_t before;
    };
    size_t UnitAt(int32_t i) const {
        const MarkWord& w = marks_[Word(i)];
        const uint64_t below = (uint64_t{1} << Bit(i)) - 1;
        return static_cast<size_t>(w.before) + BitCount(w.wide & below, w.big & below);
    }
    size_t UnitsBefore(int32_t i) const { return Word(i) < marks_.size() ? UnitAt(i) : units_.size(); }
    // The set bits of a and b together.
    static size_t BitCount(uint64_t a, uint64_t b) {
        // Each nibble's count of each, then both in one nibble (at most 8).
        a -= (a >> 1) & 0x5555555555555555ULL;
        b -= (b >> 1) & 0x5555555555555555ULL;
        a = (a & 0x3333333333333333ULL) + ((a >> 2) & 0x3333333333333333ULL) + (b & 0x3333333333333333ULL) +
            ((b >> 2) & 0x3333333333333333ULL);
        a = (a & 0x0F0F0F0F0F0F0F0FULL) + ((a >> 4) & 0x0F0F0F0F0F0F0F0FULL);
        return static_cast<size_t>((a * 0x0101010101010101ULL) >> 56);
    }
    // Drops the words after the last one with a wide value.
    void TrimMarks();
    // Room in everything first: a value that cannot be had leaves the
    // column as it was.
    void ReserveWide(size_t textBytes) {
        marks_.reserve(Word(size()) + 1);
        units_.reserve(units_.size() + 2);
        if (textBytes > 0) {
            long_.reserve(long_.size() + 1);
            texts_.reserve(texts_.size() + textBytes);
        }
        values.reserve(values.size() + 1);
    }

    // A wide value of fewer than 38 digits (nearly all of them) is its
    // magnitude itself, below 2^126: its text and its number follow from it,
    // and equal texts are equal bytes. A longer one is `kLong`: its number
    // (or kOverflows) worked out once when kept, and the index of its text
    // in `long_`. One below 2^63 is kept in one unit (with its sign in the
    // top bit), any other in two (high, low).
    struct Wide {
        uint64_t high, low;  // magnitude: high bits 0..61; long: low = the number's bits
    };
    static constexpr uint64_t kNegative = uint64_t{1} << 63, kLong = uint64_t{1} << 62,
                              kOverflows = uint64_t{1} << 61, kLongIndex = kOverflows - 1;
    // The wide value at index i.
    Wide WideAt(int32_t i) const {
        const size_t unit = UnitAt(i);
        if ((marks_[Word(i)].big >> Bit(i)) & 1) return {units_[unit], units_[unit + 1]};
        return {units_[unit] & kNegative, units_[unit] & ~kNegative};
    }
    double WideNumber(const Wide& w) const;
    static double WideLevel(const Wide& w);  // of a readable value
    std::string WideText(const Wide& w) const;
    // Unreadable, or -2147483648 (the one wide value a 32-bit value can equal).
    static bool Unusual(const Wide& w) {
        return (w.high & kOverflows) != 0 || (w.high == kNegative && w.low == 0x80000000u);
    }
    [[noreturn]] static void ThrowOverflow();
    // Adds a wide value at index size(), its room reserved.
    void AddWide(const Wide& w) {
        const int32_t i = size();
        while (marks_.size() <= Word(i)) marks_.push_back({0, 0, 0, units_.size()});
        MarkWord& mark = marks_.back();
        mark.wide |= uint64_t{1} << Bit(i);
        mark.negative |= (w.high >> 63) << Bit(i);
        if ((w.high & ~kNegative) == 0 && !(w.low & kNegative)) {
            units_.push_back(w.high | w.low);
        } else {
            mark.big |= uint64_t{1} << Bit(i);
            units_.push_back(w.high);
            units_.push_back(w.low);
        }
        values.push_back(kWide);
        if (Unusual(w)) ++unusual_;
    }

    // The texts of the long values, held in half-bytes, two characters a
    // byte: a digit as itself, "-" as 0xA, and 0xF after the last character
    // of an odd count. Equal texts are then equal bytes. Each starts where
    // the one before ends.
    struct LongText {
        uint64_t begin;  // in texts_
        uint64_t unit;   // its wide value's first
    };
    uint64_t LongEnd(uint64_t text) const { return text + 1 < long_.size() ? long_[text + 1].begin : texts_.size(); }

    PlainArray<MarkWord> marks_;
    PlainArray<uint64_t> units_;
    PlainArray<LongText> long_;
    PlainArray<unsigned char> texts_;
    // How many wide values are Unusual: while none is, a wide value's level
    // is its sign's.
    size_t unusual_ = 0;
};

// Pen states as one byte: the empty text, "U" or "D".
constexpr char kPenNone = 0;
constexpr char kPenUp = 'U';
constexpr char kPenDown = 'D';

// Throws ProgramError 6 (Overflow).
[[noreturn]] void Overflow();
// Rounds to the nearest integer, halves to even, into 32 bits; throws
// ProgramError 6 (Overflow) when the result does not fit. (Inline, as the
// bridging strokes work out one or two for every group.)
inline int32_t RoundToLong(double value) {
    double r = std::nearbyint(value);  // the default rounding: halves to even
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) Overflow();
    return static_cast<int32_t>(r);
}
// The X where the segment from (xp, yp) to (xq, yq) meets Y `border`,
// rounded as RoundToLong does.
inline int32_t CrossingX(double xp, double yp, double xq, double yq, int32_t border) {
    return RoundToLong(xp - ((yp - border) * (xp - xq)) / (yp - yq));
}

// A bridging stroke for one band, appended after the plot's points: its
// points 1 and 2 lie at (xLow, YLow()), 3 and 4 at (xHigh, YHigh()). Its Y
// values are the band's borders, worked out again when read rather than
// held, as a bridging-heavy job has many groups.
struct BridgeGroup {
    int32_t band;  // both its borders are 32-bit values, so it is one too
    int32_t xLow, xHigh;
    int32_t YLow() const;
    int32_t YHigh() const;
};

// 32-bit words in blocks that never move: a list of millions grows by one
// block at a time instead of holding an old and a new copy while a single
// array moves, and a list read once from the front gives its blocks back
// as it goes.
class WordList {
public:
    size_t size() const { return size_; }
    uint32_t operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
    uint32_t& operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
    void push_back(uint32_t w) {
        if ((size_ & kMask) == 0 && (size_ >> kShift) == blocks_.size()) AddBlock();
        blocks_[size_ >> kShift][size_ & kMask] = w;
        ++size_;
    }
    void resize(size_t n);  // n words, those beyond the old size unset
    // Frees the blocks wholly before word i (which are not read again).
    void ReleaseBefore(size_t i) {
        for (size_t b = released_; b < (i >> kShift) && b < blocks_.size(); b = ++released_) blocks_[b].reset();
    }
    void clear() {
        blocks_.clear();
        size_ = released_ = 0;
    }

private:
    void AddBlock() { blocks_.push_back(std::unique_ptr<uint32_t[]>(new uint32_t[size_t{1} << kShift])); }
    static constexpr unsigned kShift = 14;
    static constexpr size_t kMask = (size_t{1} << kShift) - 1;
    std::vector<std::unique_ptr<uint32_t[]>> blocks_;
    size_t size_ = 0;
    size_t released_ = 0;
};

// The bridging groups of a job, held as what produces them. A segment that
// fires a rule gives one run of groups for consecutive bands, up or down
// from a starting band, with consecutive group numbers; its band range and
// X values follow from the segment's points again, so a run costs one word
// (its segment's first point and its direction) however many bands it
// spans. The runs come in the order of the rules: those of section 1 (below
// the frame, upward from band 2), of section 2 (above the frame, downward
// from band N), then those of section 3 pass by pass (band j: downward from
// j - 1 or upward from j + 1).
class BridgeGroups {
    struct Source {
        double xp, yp, xq, yq;  // the points of a run's segment
    };

public:
    // The groups that one segment gives, one per band from `from` on,
    // upward or downward.
    struct Run {
        int32_t p;
        bool down;
        int64_t from;   // its first band
        int64_t count;  // of groups
        Source at;
        int64_t Band(int64_t k) const { return down ? from - k : from + k; }
        BridgeGroup Group(int64_t k) const;
        // Where its segment meets Y `border` (one of its groups' borders).
        int32_t XAt(int32_t border) const { return CrossingX(at.xp, at.yp, at.xq, at.yq, border); }
    };

public:
    enum Section { kBelowFrame, kAboveFrame, kInside };

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Group g as it was appended (its X values worked out again).
    BridgeGroup operator[](size_t g) const;
    BridgeGroup back() const { return (*this)[size_ - 1]; }
    void clear() { *this = BridgeGroups(); }

    // Appending. The runs of a section follow those of the sections before
    // it; within section 3 the passes come in increasing band order. The
    // first group of a run of segment p, its points given:
    void StartRun(Section section, int64_t pass, int32_t p, bool down, double xp, double yp, double xq, double yq);
    void GrowRun() {
        ++lastCount_;
        ++size_;
    }

    // Worked out once all groups are appended, before any middle part is
    // written (then only read, also by the threads that write parts ahead).
    void Index();
    // The groups among the first `registered` whose band is part - 1, part
    // or part + 1 (for a middle part), in group-number order, by runs:
    // visit(run, k0, k1) for the run's groups k0 .. k1, in its own order.
    // Per call the work is that of the runs given plus a little per part; a
    // part reads each run once, and its groups' X values from the part's
    // borders.
    template <class Visit>
    void ForEachRunNear(int32_t part, size_t registered, Visit&& visit) const {
        using V = std::remove_reference_t<Visit>;
        EachNear(
            part, registered,
            [](void* v, const Run& run, int64_t k0, int64_t k1) { (*static_cast<V*>(v))(run, k0, k1); },
            const_cast<void*>(static_cast<const void*>(&visit)));
    }

    // Reads groups in any order, fastest in increasing order (a walk over
    // the points after the plot's keeps one).
    class Cursor {
    public:
        explicit Cursor(const BridgeGroups& groups) : groups_(groups) {}
        BridgeGroup At(size_t g);

    private:
        const BridgeGroups& groups_;
        size_t r_ = SIZE_MAX;  // the run last read
        int64_t first_ = 0;    // its first group
        Run run_{};
    };

private:
    static constexpr unsigned kBlockShift = 6;  // runs per block of the index: 64

    size_t AboveFrom() const { return currentSection_ >= kAboveFrame ? aboveFrom_ : runs_.size(); }
    size_t InsideFrom() const { return currentSection_ >= kInside ? insideFrom_ : runs_.size(); }
    Run RunAt(size_t r) const;
    int64_t PassOf(size_t r) const;  // section 3's pass that gave run r
    size_t RunOfGroup(size_t g, int64_t& first) const;
    // Run r, its pass given (it counts only in section 3) and its source
    // when it starts among the bridging points.
    Run MakeRun(size_t r, int64_t pass, const Source* bridged) const;
    // Calls visit(r, run) for runs r of begin .. end - 1 in order, while it
    // returns true: their passes follow along, looked up once.
    template <class Visit>
    void ReadRuns(size_t begin, size_t end, Visit&& visit) const;
    // Run r's source when it starts among the bridging points, else null.
    const Source* BridgedSource(size_t r) const;
    void EachNear(int32_t part, size_t registered, void (*visit)(void*, const Run&, int64_t, int64_t),
                  void* context) const;

    WordList runs_;  // per run: its segment's first point | bit 31 when downward
    size_t aboveFrom_ = 0, insideFrom_ = 0;  // first run of sections 2 and 3
    int currentSection_ = kBelowFrame;
    // Section 3: the passes that gave runs, with their first runs, ascending.
    std::vector<std::pair<int64_t, size_t>> passes_;
    std::vector<int64_t> blockFirst_;  // first group number of each block of runs
    // The segments of runs that start among the bridging points (only when
    // the stroke index pairs bounds of different strokes), by run: reading
    // them again would go back through the runs before.
    std::vector<std::pair<size_t, Source>> bridgedSources_;
    int64_t lastCount_ = 0;  // groups of the last run
    size_t size_ = 0;
    // The index: per block of runs, the highest band of its upward runs and
    // the lowest of its downward ones (held to 1 .. N), as a tree.
    bool indexed_ = false;
    size_t leaves_ = 0;
    std::vector<int32_t> upHigh_, downLow_;
};

// The work copy of a part's points: the plot's points (shared, never
// written) followed by four points per bridging group.
struct WorkPoints {
    const PointColumn* x = nullptr;
    const PointColumn* y = nullptr;
    int32_t lastPlotIndex = 0;
    BridgeGroups groups;

    int32_t GroupOf(int32_t i) const { return (i - lastPlotIndex - 1) / 4; }
    bool OnLowBorder(int32_t i) const { return (i - lastPlotIndex - 1) % 4 < 2; }
    double X(int32_t i) const {
        if (i <= lastPlotIndex) return x->Number(i);
        BridgeGroups::Cursor at(groups);
        return X(i, at);
    }
    double Y(int32_t i) const {
        if (i <= lastPlotIndex) return y->Number(i);
        BridgeGroups::Cursor at(groups);
        return Y(i, at);
    }
    // The same through a cursor, for reading many in order.
    double X(int32_t i, BridgeGroups::Cursor& at) const {
        if (i <= lastPlotIndex) return x->Number(i);
        const BridgeGroup g = at.At(static_cast<size_t>(GroupOf(i)));
        return OnLowBorder(i) ? g.xLow : g.xHigh;
    }
    double Y(int32_t i, BridgeGroups::Cursor& at) const {
        if (i <= lastPlotIndex) return y->Number(i);
        const BridgeGroup g = at.At(static_cast<size_t>(GroupOf(i)));
        return OnLowBorder(i) ? g.YLow() : g.YHigh();
    }
    bool IsWideX(int32_t i) const { return i <= lastPlotIndex && x->IsWide(i); }
    bool IsWideY(int32_t i) const { return i <= lastPlotIndex && y->IsWide(i); }
};

// --- The segmentation state ----------------------------------------------
extern int32_t MarkLineHigh;
extern int32_t MarkLineLow;
extern int32_t SegmentLength;
extern double ValidPartCount;
extern int32_t CheckedPartCount;
extern int32_t PrintSegments;
extern int32_t SkipSegments;
extern PointColumn PltX, PltY;
// The pen states of a run of points, held only where they change: a byte a
// point would be fresh memory for every point read, while the stroke index
// needs only the changes. Past its first point a column holds "U" and "D"
// only, so its runs after the first alternate between the two.
class PenColumn {
public:
    size_t size() const { return size_; }
    char operator[](size_t i) const {
        const auto run = std::upper_bound(changes_.begin(), changes_.end(), static_cast<int32_t>(i));
        return PenOfRun(static_cast<size_t>(run - changes_.begin()));
    }
    // pen: kPenUp or kPenDown, except at the first point.
    void push_back(char pen) {
        if (size_ == 0) {
            first_ = pen;
        } else if (pen != last_) {
            if (changes_.empty()) second_ = pen;
            changes_.push_back(static_cast<int32_t>(size_));
        }
        last_ = pen;
        ++size_;
    }
    // As `count` calls of push_back(pen).
    void PushRun(char pen, size_t count) {
        if (count == 0) return;
        push_back(pen);
        size_ += count - 1;
    }
    void Truncate(size_t n);
    void clear() {
        size_ = 0;
        changes_.clear();
    }
    // Empties the column and hands its memory over, to be used again.
    PlainArray<int32_t> TakeStorage() {
        clear();
        return std::move(changes_);  // (a moved-from array is empty)
    }
    size_t Changes() const { return changes_.size(); }
    // Room for changes at as many points.
    void reserve(size_t points) { changes_.reserve(points); }
    // The changes held in room of another's (see PlainArray::Lend).
    void Lend(int32_t* at, size_t n) { changes_.Lend(at, n); }
    // Calls change(a, pen, before) for every point a where the pen differs
    // from the point before's, in order.
    template <class Change>
    void ForEachChange(Change&& change) const {
        ForEachChange(0, changes_.size(), change);
    }
    // The same for changes from .. to - 1 only.
    template <class Change>
    void ForEachChange(size_t from, size_t to, Change&& change) const {
        size_t k = from;
        if (k == 0 && k < to) {
            change(changes_[0], PenOfRun(1), PenOfRun(0));
            ++k;
        }
        if (k >= to) return;
        // Past the first run the runs alternate between two pens.
        char pen = PenOfRun(k + 1), before = PenOfRun(k);
        for (const int32_t* at = changes_.data() + k; at < changes_.data() + to; ++at) {
            change(*at, pen, before);
            std::swap(pen, before);
        }
    }

    // Adding another column's pens after this one's, in two steps: Place
    // makes room for its changes, CopyChanges fills it (the changes may move
    // only in a Place that does not Fit).
    // (One change more where the block meets this column.)
    bool Fits(const PenColumn& block) const { return changes_.capacity() - changes_.size() > block.changes_.size(); }
    struct Room {
        int32_t* changes;
        int32_t offset;
    };
    Room Place(const PenColumn& block);
    static void CopyChanges(const PenColumn& block, Room room);

private:
    char PenOfRun(size_t k) const { return k == 0 ? first_ : k % 2 == 1 ? second_ : Other(second_); }
    static char Other(char pen);

    size_t size_ = 0;
    char first_ = 0, second_ = 0, last_ = 0;
    PlainArray<int32_t> changes_;  // ascending
};
extern PenColumn PltPen;
extern int32_t LastPointIndex;
// The stroke index: the bounds of the plot's strokes as the index lists
// them, then two for every bridging group (its pen-down points 2 and 3).
// Those follow from the group's number alone, so they are worked out when
// read: a bridging-heavy job does not hold them.
class StrokeIndex {
public:
    StrokeIndex() { plot_.push_back(0); }
    size_t size() const { return plot_.size() + 2 * groups_; }
    int32_t operator[](size_t i) const {
        if (i < plot_.size()) return plot_[i];
        const size_t k = i - plot_.size();
        return groupBase_ + 4 * static_cast<int32_t>(k / 2) + 2 + static_cast<int32_t>(k % 2);
    }
    const PlainArray<int32_t>& Plot() const { return plot_; }
    void assign(size_t n, int32_t value) {
        plot_.clear();
        std::fill_n(plot_.Append(n), n, value);
        groups_ = 0;
    }
    void push_back(int32_t bound) { plot_.push_back(bound); }  // before any group
    // Room for n more bounds (before any group), left for the caller to fill.
    int32_t* Append(size_t n) { return plot_.Append(n); }
    void reserve(size_t n) { plot_.reserve(n); }
    // A group after the plot's last point `lastPlotIndex`, four points each.
    void PushGroup(int32_t lastPlotIndex) {
        groupBase_ = lastPlotIndex;
        ++groups_;
    }
    // Keeps the first n bounds (whole groups only), or adds zeros up to n
    // when there is no group.
    void resize(size_t n) {
        if (n <= plot_.size()) {
            plot_.resize(n);
            groups_ = 0;
        } else if (groups_ == 0) {
            const size_t more = n - plot_.size();
            std::fill_n(plot_.Append(more), more, 0);
        } else {
            groups_ = std::min(groups_, (n - plot_.size()) / 2);
        }
    }

private:
    // (Of a job of many short strokes nearly as large as a point column:
    // it sits on large pages where the system has them.)
    PlainArray<int32_t> plot_;
    size_t groups_ = 0;
    int32_t groupBase_ = 0;
};
extern StrokeIndex StrokeBounds;
extern int32_t StrokeBoundCount;
extern WorkPoints PartPoints;  // PartX and PartY

// --- The procedures ------------------------------------------------------
// With `room`: when the job's blocks were read on other threads, the
// storage they were read through (its pages touched already) is left there
// for the caller to use again.
void ReadPltPoints(const std::string& path, Storage* room = nullptr);
// Threads that read a large job's blocks besides the thread reading the
// file: that many when above 0, none when below 0, and when 0 (as the
// program leaves it) one a core but one, up to four, for a job of a few
// megabytes on a machine of three cores or more.
extern int32_t ReadWorkers;
// The bytes read at a time when the blocks are read on other threads (tests
// make it small to put block ends everywhere).
extern size_t ReadBlockBytes;
// The reader's core, on bytes already in memory (also used by the file path).
class PltPointReader {
public:
    PltPointReader();  // empties PltX, PltY and PltPen to their placeholders
    // Where a block of a job starts: just after a ";", or inside a command
    // just after one of its separators, beyond its first two characters.
    struct Entry {
        bool inCommand = false;
        char pen = kPenNone;  // the command's
        bool xFlag = true;    // its next value is an X value
    };
    // A reader of one block of a job into columns of its own (emptied, no
    // placeholders), for Place to add to the job's.
    PltPointReader(PointColumn& x, PointColumn& y, PenColumn& pen, const Entry& entry);
    void Feed(const char* data, size_t size);
    void Finish();  // drops an unfinished last command, adds the closing point
    // Goes on as if fed up to a place described by the entry.
    void Enter(const Entry& entry);

    // What a block reader read from bytes that follow those this reader has
    // been fed is added in two steps: Place adds its wide values and room
    // for the rest, which the caller then copies from the block's columns
    // into the room (the columns may move only in a Place that does not Fit).
    struct Room {
        int32_t* x;
        int32_t* y;
        PenColumn::Room pen;
    };
    bool Fits(const PltPointReader& block) const;
    Room Place(const PltPointReader& block);

private:
    void Char(char c);
    void StoreValue(bool isX);
    // Takes the digits from `at` on into the long value of list `list`;
    // gives where they end.
    const char* TakeLongDigits(int list, const char* at, const char* end);
    const char* TakeLongText(int list, const char* at, const char* end);
    // Adds the long value of list `list` to its column.
    void PushLong(int list, bool negative);
    // Takes the pairs of short values from `at` on; gives where they end.
    const char* TakePairs(const char* at, const char* end, char pen);
    // Takes the commands of one pair of short values from `at` on, with the
    // line breaks between them; gives where they end.
    const char* TakeOnePairCommands(const char* at, const char* end);
    // Room for kPairBatch more values at the end of both X and Y (taken in
    // both before either grows), for the pair readers to fill and settle.
    static constexpr size_t kPairBatch = 256;
    struct PairRoom {
        int32_t* xs;
        int32_t* ys;
    };
    [[gnu::cold]] PairRoom NewPairBatch();

    PointColumn& x_;
    PointColumn& y_;
    PenColumn& pens_;
    int command_ = 0;  // characters of the current command so far
    char first_ = 0, second_ = 0;
    char pen_ = kPenNone;  // of the current command; kPenNone: ignored
    bool xFlag_ = true, negative_ = false;
    bool longDigits_[2] = {false, false};
    uint64_t digits_[2] = {0, 0};
    // A long value (more digits than digits_ holds; it keeps the first 18):
    // the digits after those, up to 19 of them, and from 38 digits on its
    // whole text.
    uint64_t longTail_[2] = {0, 0};
    int longTailDigits_[2] = {0, 0};
    std::string longText_[2];
    // Sizes at the start of the current command, to drop it when unfinished
    // (-1 in a block reader until its first ";": the command began before).
    int32_t markX_ = 1, markY_ = 1;
};

// The pen of a command from its first two characters: kPenNone for one
// that carries no points.
inline char PenOfCommand(char first, char second) {
    if (first != 'P') return kPenNone;
    if (second == 'D') return kPenDown;
    return second == 'U' || second == 'A' ? kPenUp : kPenNone;
}

// The mark frame's edges in millimetres, each read through its own chain.
struct MarkFrameSource {
    std::function<double()> topY, bottomY;
};
// DivideSegments with the job file's folder and the frame given.
void DivideSegmentsIn(const std::string& folder, const MarkFrameSource& frame);

void PrintPart(const std::string& folder);
void CheckSegmentParams();
// Runs work(k) for k = 0 .. n - 1, side by side where there are threads for
// it, and returns when all have run.
using SideBySide = std::function<void(int n, const std::function<void(int)>& work)>;
void OneAfterAnother(int n, const std::function<void(int)>& work);
// In `pieces` pieces of the pen changes that `run` works side by side.
void IndexStrokes(int pieces = 1, const SideBySide& run = OneAfterAnother);
void CopyPointArray(const PointColumn& source, const PointColumn*& target);

// Starts writing the parts from PrintSegments on ahead on other threads:
// PartWorkers of them when it is above 0, none when it is below 0, and when
// it is 0 (as the program leaves it) up to one a core for a job of many
// points. Works out first all that each writer reads: the plan before any
// part, the bridging strokes before the middle parts.
void StartPartWriters();
// Starts those threads for the job read (PltPen still holding its pens),
// before anything is worked out for them; StartPartWriters gives them work.
void StartPartWorkers();
// Those threads and this one side by side, and how many pieces of work pay
// on them: 1 (this thread alone) when there are none.
SideBySide PartWorkersSideBySide(int& pieces);
// Stops them, when a division runs: what they wrote is dropped.
void StopPartWriters();
extern int32_t PartWorkers;
// Parts written ahead are cut into slices of at least this many points, each
// written on its own; a stroke of more than twice as many is cut inside too.
extern int32_t PartSlicePoints;
// AddPoints' work without its report: the bridging strokes of the job and
// their failure, worked out once; its scans of the strokes in `pieces`
// pieces that `run` works side by side.
void WorkOutBridging(int pieces = 1, const SideBySide& run = OneAfterAnother);

void PrintFirstPart(OutputFile& file);
void PrintSecondPart(OutputFile& file);
void AddPoints();
void Command1_Click(OutputFile& file);

// The most points that the bridging strokes of one job may add before an
// allocation for them is taken as failed: AddPoints then fails with "Out of
// memory" (run-time error 7). No limit unless a test sets one; the index
// range of 32 bits ends the bridging strokes first (error 6).
extern int32_t MaxBridgePoints;

// 32-bit arithmetic that throws ProgramError 6 (Overflow).
int32_t CheckedAdd(int32_t a, int32_t b);
int32_t CheckedMul(int32_t a, int32_t b);
// Border k: MarkLineLow + k x SegmentLength in 32 bits (throws Overflow
// when k, k x SegmentLength or the sum does not fit).
inline int32_t Border(int64_t k) {
    if (k >= INT32_MIN && k <= INT32_MAX) {
        const int64_t times = k * SegmentLength;
        if (times >= INT32_MIN && times <= INT32_MAX) {
            const int64_t border = MarkLineLow + times;
            if (border >= INT32_MIN && border <= INT32_MAX) return static_cast<int32_t>(border);
        }
    }
    Overflow();
}
// The band count from MarkLineLow to y, rounded down (a band's number - 1).
inline double FarBand(double y) { return std::floor((y - MarkLineLow) / SegmentLength); }
// A group was appended only once both its borders were worked out, so these
// never fail.
inline int32_t BridgeGroup::YLow() const { return Border(int64_t{band} - 1); }
inline int32_t BridgeGroup::YHigh() const { return Border(band); }

// For plot stroke t (0-based, when no stroke shares a bound with another):
// true when every coordinate of it is a 32-bit value, with its lowest and
// highest Y.
bool NarrowStrokeRange(int32_t t, int32_t& lowY, int32_t& highY);

// --- The work of one division -------------------------------------------
//
// Which strokes a part walks. With an even stroke index every stroke is one
// pen-down run and the bridging strokes come in pairs of their own. Each plot
// stroke then gets the range of parts whose band its Y values can reach, and
// is listed for each of them. An odd index pairs bounds of different strokes,
// and then every part walks every pair, as the index lists them.
// The lowest and highest Y of each block of kPoints plot points (block b:
// points b x kPoints on), and the lowest X (kWide when one is).
struct YBlocks {
    static constexpr int32_t kPoints = 64;
    PlainArray<int32_t> low, high;
    PlainArray<int32_t> lowX;
    // The same over spans of 64 blocks, which a long stroke passes in one
    // step in the many bands it does not reach.
    static constexpr int32_t kSpanPoints = 64 * kPoints;
    PlainArray<int32_t> spanLow, spanHigh;
};

// The parts whose bands Y values lo .. hi can reach, exactly: the first part
// whose upper border is at or above lo, the last whose lower border is at
// or below hi (part 1 reaches down and part N up without end), for the
// bands of `length` from `low` on.
class BandParts {
public:
    BandParts() = default;
    BandParts(int32_t low, int32_t length, int32_t parts);
    void Of(int64_t lo, int64_t hi, int32_t parts, int32_t& first, int32_t& last) const {
#ifdef __SIZEOF_INT128__
        if (reciprocal_ != 0 && parts == parts_) {
            // ceil(a / length) is floor((a - 1) / length) + 1.
            first = Band(lo - low_ - 1) + 1;
            last = Band(hi - low_) + 1;
            return;
        }
#endif
        Divided(lo, hi, parts, first, last);
    }

private:
    void Divided(int64_t lo, int64_t hi, int32_t parts, int32_t& first, int32_t& last) const;
#ifdef __SIZEOF_INT128__
    // floor(d / length), held to 0 .. parts - 1. Held first to 0 .. parts x
    // length, below 2^32, d is a 32-bit n; with c = ceil(2^64 / length) =
    // (2^64 + r) / length, r < length, c x n / 2^64 = n / length + r x n /
    // (length x 2^64), whose second term is below 2^32 / 2^64 <= 1 / length,
    // while the fraction of n / length is at most 1 - 1 / length: the floor
    // of the product's high 64 bits is the quotient.
    int32_t Band(int64_t d) const {
        const uint64_t n = static_cast<uint64_t>(std::min(std::max<int64_t>(d, 0), top_));
        const auto q = static_cast<int64_t>((static_cast<unsigned __int128>(n) * reciprocal_) >> 64);
        return static_cast<int32_t>(std::min<int64_t>(q, parts_ - 1));
    }
#endif
    int64_t low_ = 0, length_ = 1, top_ = 0;
    int32_t parts_ = 0;
    uint64_t reciprocal_ = 0;  // 0: divided
};

struct PartPlan {
    bool built = false;
    BandParts bands;  // of the band length and part count the plan is for
    bool aligned = false;
    int32_t plotStrokes = 0;
    // Only when the strokes are not listed, per plot stroke: every
    // coordinate a 32-bit value, and then its lowest and highest Y; else
    // the first and the last part it can reach.
    std::vector<char> narrow;
    std::vector<int32_t> lowY, highY;
    // The strokes of each part, ascending: those of part p are
    // partStrokes[partFirst[p - 1]] up to partStrokes[partFirst[p] - 1].
    std::vector<int64_t> partFirst;
    PlainArray<int32_t> partStrokes;
    bool listed = false;  // false: no lists, every part looks at every stroke
    YBlocks yBlocks;
    // Where the lists of the parts written ahead are cut into slices: after
    // `at` strokes of part `part`'s list, or, when `point` is not -1, inside
    // the stroke at position `at`, the later slice starting at its point
    // `point` (one of its points after the first); by part, then position.
    struct Cut {
        int32_t part;
        int64_t at;
        int32_t point = -1;
    };
    std::vector<Cut> cuts;
};

// What every part of one division shares, worked out once for the first
// part that needs it (again when the band length changes). A division
// creates its own and drops it when it ends, so nothing of one job reaches
// the next.
struct SplitJob {
    // The stroke index is the same for every part of a job.
    bool gIndexed = false;
    int32_t gPlotBoundCount = 0;
    PartPlan gPlan;
    // Every middle part gets the same bridging strokes, and the same failure,
    // as long as the band length stays (ForgetBandWork drops them).
    bool gBridged = false;
    bool gBridgeFailed = false;
    int32_t gBridgeFailureNumber = 0;
    std::string gBridgeFailureDescription;
    // The part writers' output buffer, one for all the parts of the job.
    std::unique_ptr<char[]> gPartBuffer;
    // The pens' memory, once the index is built, for the plan's lists when
    // they are worked out right away (pages touched before cost less than
    // fresh ones); given back once the first part is started.
    PlainArray<int32_t> gListRoom;
    // The storage the job's blocks were read through, for the buffers of
    // the parts written ahead; likewise given back once the first part is
    // started.
    Storage gReadRoom;
    // The parts written ahead on other threads; last, so that it stops
    // before anything it reads goes.
    std::shared_ptr<class PartPipeline> gPipeline;
};

// The division in progress. Only the part writers and AddPoints use it,
// and only DivideSegmentsIn calls them.
SplitJob& CurrentJob();
// Drops all of the job's work that depends on the band length (the parts
// written ahead stop first); the stroke index stays.
void ForgetBandWork(SplitJob& job);

// The failure message of a writer: "Error 6 (Overflow) in procedure ...".
void ReportWriterFailure(const char* procedure, int32_t number, const std::string& description);

}  // namespace vantrel
