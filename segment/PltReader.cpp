// ReadPltPoints: the host's HPGL export of a multi-part job as points.
//
// Only "PD", "PU" and "PA" commands count. Malformed commands are read by
// the same rules as well-formed ones, so a stray separator shifts the X and
// Y values against each other instead of failing: jobs that the tool has
// always accepted must keep cutting the same way.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Errors.h"
#include "segment/Segmentation.h"
#include "settings/ModuleIni.h"

namespace vantrel {

PointColumn PltX, PltY;
PenColumn PltPen;

// --- PointColumn -----------------------------------------------------------

namespace {
constexpr unsigned kMinus = 0xA, kPad = 0xF;
// The most digits of a value that a double always holds (below 10^308),
// and the fewest of one it never holds (10^309 and above).
constexpr size_t kReadableDigits = 308, kOverflowDigits = 310;
// A wide value of this many digits or more is kept as its text.
constexpr size_t kLongDigitCount = 38;

// 10^n for n = 0 .. 19.
constexpr uint64_t kPowersOfTen[] = {1ULL,
                                     10ULL,
                                     100ULL,
                                     1000ULL,
                                     10000ULL,
                                     100000ULL,
                                     1000000ULL,
                                     10000000ULL,
                                     100000000ULL,
                                     1000000000ULL,
                                     10000000000ULL,
                                     100000000000ULL,
                                     1000000000000ULL,
                                     10000000000000ULL,
                                     100000000000000ULL,
                                     1000000000000000ULL,
                                     10000000000000000ULL,
                                     100000000000000000ULL,
                                     1000000000000000000ULL,
                                     10000000000000000000ULL};

// a b + c in two 64-bit halves.
inline void MultiplyAdd(uint64_t a, uint64_t b, uint64_t c, uint64_t& high, uint64_t& low) {
#ifdef __SIZEOF_INT128__
    const unsigned __int128 u = static_cast<unsigned __int128>(a) * b + c;
    high = static_cast<uint64_t>(u >> 64);
    low = static_cast<uint64_t>(u);
#else
    constexpr uint64_t kHalf = 0xFFFFFFFFu;
    const uint64_t ll = (a & kHalf) * (b & kHalf), lh = (a & kHalf) * (b >> 32);
    const uint64_t hl = (a >> 32) * (b & kHalf), hh = (a >> 32) * (b >> 32);
    const uint64_t middle = (ll >> 32) + (lh & kHalf) + (hl & kHalf);
    high = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);
    low = middle << 32 | (ll & kHalf);
    low += c;
    high += low < c ? 1 : 0;
#endif
}

// u = 10 u + digit for a magnitude u held in two 64-bit halves.
inline void TimesTenPlus(uint64_t& high, uint64_t& low, unsigned digit) {
    uint64_t carry;
    MultiplyAdd(low, 10, digit, carry, low);
    high = high * 10 + carry;
}

// The decimal digits of a magnitude held in two 64-bit halves.
std::string Decimal(uint64_t high, uint64_t low) {
    uint32_t limbs[4] = {static_cast<uint32_t>(high >> 32), static_cast<uint32_t>(high),
                         static_cast<uint32_t>(low >> 32), static_cast<uint32_t>(low)};
    char digits[40];
    size_t n = 0;
    do {
        uint64_t rest = 0;
        for (uint32_t& limb : limbs) {
            const uint64_t part = rest << 32 | limb;
            limb = static_cast<uint32_t>(part / 10);
            rest = part % 10;
        }
        digits[n++] = static_cast<char>('0' + rest);
    } while ((limbs[0] | limbs[1] | limbs[2] | limbs[3]) != 0);
    std::reverse(digits, digits + n);
    return std::string(digits, n);
}

// The text of a long value, in half-bytes.
std::string NibbleText(const unsigned char* bytes, size_t byteCount) {
    const size_t length = 2 * byteCount - ((bytes[byteCount - 1] & 0xF) == kPad ? 1 : 0);
    std::string text(length, '-');
    for (size_t j = 0; j < length; ++j) {
        const unsigned c = (j % 2 == 0 ? bytes[j / 2] >> 4 : bytes[j / 2]) & 0xF;
        if (c != kMinus) text[j] = static_cast<char>('0' + c);
    }
    return text;
}

#ifdef __SIZEOF_INT128__
// The nearest double to u, halves to even, as strtod rounds: the top 63
// bits with every lower one folded into the last (they all lie below the
// rounding position), converted, and scaled by a power of two.
double NearestDouble(unsigned __int128 u) {
    const uint64_t high = static_cast<uint64_t>(u >> 64);
    if (high == 0) return static_cast<double>(static_cast<uint64_t>(u));
    const int shift = __builtin_clzll(high);
    const unsigned __int128 top = u << shift;
    const uint64_t head = static_cast<uint64_t>(top >> 64);
    const uint64_t folded = head >> 1 | (head & 1) | (static_cast<uint64_t>(top) != 0 ? 1 : 0);
    const uint64_t scaleBits = static_cast<uint64_t>(1023 + 65 - shift) << 52;  // 2^(65 - shift)
    double scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    return static_cast<double>(static_cast<int64_t>(folded)) * scale;
}
#endif

// A long value read as a number, as strtod reads its text; false when that
// overflows.
bool LongNumber(bool negative, std::string_view digits, double& number) {
    if (digits.size() >= kOverflowDigits) return false;
#ifdef __SIZEOF_INT128__
    // Up to 38 digits the value is an exact integer of 128 bits.
    if (digits.size() <= 38) {
        uint64_t high = 0, low = 0;
        for (char c : digits) TimesTenPlus(high, low, static_cast<unsigned>(c - '0'));
        number = NearestDouble(static_cast<unsigned __int128>(high) << 64 | low);
        if (negative) number = -number;
        return true;
    }
#endif
    std::string text = negative ? "-" : "";
    text += digits;
    errno = 0;
    number = std::strtod(text.c_str(), nullptr);
    return digits.size() <= kReadableDigits || errno != ERANGE;
}
}  // namespace

double PointColumn::WideNumber(const Wide& w) const {
    if (w.high & kLong) {
        if (w.high & kOverflows) ThrowOverflow();
        double number;
        std::memcpy(&number, &w.low, sizeof number);
        return number;
    }
#ifdef __SIZEOF_INT128__
    const double number = NearestDouble(static_cast<unsigned __int128>(w.high & ~kNegative) << 64 | w.low);
    return (w.high & kNegative) ? -number : number;
#else
    return std::strtod(WideText(w).c_str(), nullptr);
#endif
}

void PointColumn::ThrowOverflow() { throw ProgramError(err::kOverflow, "Overflow"); }

double PointColumn::WideLevel(const Wide& w) {
    if (!(w.high & kNegative)) return kBeyond;
    return Unusual(w) ? -2147483648.0 : -kBeyond;
}

std::string PointColumn::WideText(const Wide& w) const {
    if (!(w.high & kLong)) return ((w.high & kNegative) ? "-" : "") + Decimal(w.high & ~kNegative, w.low);
    const uint64_t text = w.high & kLongIndex, begin = long_[text].begin;
    return NibbleText(texts_.data() + begin, static_cast<size_t>(LongEnd(text) - begin));
}

std::string PointColumn::Text(int32_t i) const {
    if (!IsWide(i)) return std::to_string(values[i]);
    return WideText(WideAt(i));
}

bool PointColumn::SameText(int32_t a, const PointColumn& other, int32_t b) const {
    bool wideA = IsWide(a), wideB = other.IsWide(b);
    if (!wideA && !wideB) return values[a] == other.values[b];
    // A value kept aside never equals one that 32 bits hold.
    if (!wideA || !wideB) return false;
    const Wide x = WideAt(a), y = other.WideAt(b);
    if (!((x.high | y.high) & kLong)) return x.high == y.high && x.low == y.low;
    // A long value has more digits than any other.
    if (!(x.high & y.high & kLong)) return false;
    const uint64_t textA = x.high & kLongIndex, textB = y.high & kLongIndex;
    const uint64_t beginA = long_[textA].begin, bytes = LongEnd(textA) - beginA;
    const uint64_t beginB = other.long_[textB].begin;
    return other.LongEnd(textB) - beginB == bytes &&
           std::memcmp(texts_.data() + beginA, other.texts_.data() + beginB, static_cast<size_t>(bytes)) == 0;
}

void PointColumn::Push(int32_t v) {
    if (v == kWide) {
        PushWide(true, 0, 0x80000000u);
        return;
    }
    values.push_back(v);
}

void PointColumn::TrimMarks() {
    size_t words = marks_.size();
    while (words > 0 && marks_[words - 1].wide == 0) --words;
    marks_.resize(words);
}

void PointColumn::PushWide(bool negative, std::string_view digits) {
    auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    if (digits.size() < kLongDigitCount) {
        uint64_t high = 0, low = 0;
        for (char c : digits) TimesTenPlus(high, low, digit(c));
        PushWide(negative, high, low);
        return;
    }
    double number = 0;
    const bool readable = LongNumber(negative, digits, number);
    // Two characters a byte; a "-" first shifts the digits by half a byte.
    const size_t n = digits.size(), length = n + (negative ? 1 : 0);
    ReserveWide((length + 1) / 2);
    long_.push_back({texts_.size(), units_.size()});
    unsigned char* out = texts_.Append((length + 1) / 2);
    const char* d = digits.data();
    size_t j = 0;
    if (negative) {
        *out++ = static_cast<unsigned char>(kMinus << 4 | digit(d[0]));
        j = 1;
    }
    for (; j + 1 < n; j += 2) *out++ = static_cast<unsigned char>(digit(d[j]) << 4 | digit(d[j + 1]));
    if (j < n) *out = static_cast<unsigned char>(digit(d[j]) << 4 | kPad);
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    AddWide({(negative ? kNegative : 0) | kLong | (readable ? 0 : kOverflows) | (long_.size() - 1), bits});
}

void PointColumn::Truncate(int32_t n) {
    if (n >= size()) return;
    for (int32_t i = n; unusual_ > 0 && i < size(); ++i) {
        if (IsWide(i) && Unusual(WideAt(i))) --unusual_;
    }
    const size_t kept = UnitsBefore(n);
    values.resize(n);
    if (Word(n) < marks_.size()) {
        // The word of index n keeps the marks before it.
        marks_.resize(Word(n) + 1);
        const uint64_t before = (uint64_t{1} << Bit(n)) - 1;
        marks_.back().wide &= before;
        marks_.back().negative &= before;
        marks_.back().big &= before;
        TrimMarks();
    }
    units_.resize(kept);
    size_t texts = long_.size();
    while (texts > 0 && long_[texts - 1].unit >= kept) --texts;
    if (texts < long_.size()) texts_.resize(static_cast<size_t>(long_[texts].begin));
    long_.resize(texts);
}

int32_t* PointColumn::AppendBlock(const PointColumn& block) {
    const int32_t base = size();
    const size_t first = Word(base), shift = Bit(base);
    const size_t words = (static_cast<size_t>(base) + 64 * block.marks_.size() + 63) / 64;
    if (!block.units_.empty()) {
        // Room in everything first: a block that cannot be had leaves the
        // column as it was.
        marks_.reserve(words);
        units_.reserve(units_.size() + block.units_.size());
        long_.reserve(long_.size() + block.long_.size());
        texts_.reserve(texts_.size() + block.texts_.size());
    }
    values.reserve(values.size() + block.values.size());
    if (!block.units_.empty()) {
        // The block's marks, moved on by `base`, after this column's, which
        // end at or before the word of index `base`.
        while (marks_.size() <= first) marks_.push_back({0, 0, 0, units_.size()});
        uint64_t count = marks_.back().before;
        for (size_t j = 0; first + j < words; ++j) {
            if (first + j >= marks_.size()) marks_.push_back({0, 0, 0, count});
            MarkWord& w = marks_.back();
            if (j < block.marks_.size()) {
                w.wide |= block.marks_[j].wide << shift;
                w.negative |= block.marks_[j].negative << shift;
                w.big |= block.marks_[j].big << shift;
            }
            if (shift != 0 && j > 0 && j - 1 < block.marks_.size()) {
                w.wide |= block.marks_[j - 1].wide >> (64 - shift);
                w.negative |= block.marks_[j - 1].negative >> (64 - shift);
                w.big |= block.marks_[j - 1].big >> (64 - shift);
            }
            count += BitCount(w.wide, w.big);
        }
        TrimMarks();
        const size_t units = units_.size(), texts = long_.size();
        const uint64_t textBytes = texts_.size();
        uint64_t* room = units_.Append(block.units_.size());
        std::memcpy(room, block.units_.data(), block.units_.size() * sizeof(uint64_t));
        for (const LongText& text : block.long_) {
            long_.push_back({textBytes + text.begin, units + text.unit});
            room[text.unit] += texts;  // the index of its text
        }
        if (!block.texts_.empty())
            std::memcpy(texts_.Append(block.texts_.size()), block.texts_.data(), block.texts_.size());
        unusual_ += block.unusual_;
    }
    return values.Append(block.values.size());
}

// --- PenColumn ---------------------------------------------------------------

char PenColumn::Other(char pen) { return pen == kPenUp ? kPenDown : kPenUp; }

void PenColumn::Truncate(size_t n) {
    if (n >= size_) return;
    size_t kept = changes_.size();
    while (kept > 0 && static_cast<size_t>(changes_[kept - 1]) >= n) --kept;
    changes_.resize(kept);
    size_ = n;
    if (n > 0) last_ = PenOfRun(changes_.size());
}

PenColumn::Room PenColumn::Place(const PenColumn& block) {
    Room room{nullptr, static_cast<int32_t>(size_)};
    if (block.size_ == 0) return room;
    if (size_ == 0) {
        first_ = block.first_;
    } else if (block.first_ != last_) {
        if (changes_.empty()) second_ = block.first_;
        changes_.push_back(static_cast<int32_t>(size_));
    }
    if (changes_.empty()) second_ = block.second_;
    room.changes = changes_.Append(block.changes_.size());
    last_ = block.last_;
    size_ += block.size_;
    return room;
}

void PenColumn::CopyChanges(const PenColumn& block, Room room) {
    std::transform(block.changes_.begin(), block.changes_.end(), room.changes,
                   [offset = room.offset](int32_t a) { return a + offset; });
}

// --- The reader ------------------------------------------------------------

namespace {
// Below this a digit list still fits 64 bits after one more digit.
constexpr uint64_t kLongDigits = 100000000000000000ULL;  // 10^17
// Of a value kept as a number past its first 18 digits, the most digits after them.
constexpr int kTailDigits = 19;
inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
// Past its third character a command's length no longer matters.
constexpr int kLongCommand = 4;
}  // namespace

PltPointReader::PltPointReader() : x_(PltX), y_(PltY), pens_(PltPen) {
    PltX.Clear();
    PltY.Clear();
    PltX.Push(0);
    PltY.Push(0);
    // The pen states are rewritten from index 1 on; index 0 never gets one.
    PltPen.clear();
    PltPen.push_back(kPenNone);
}

PltPointReader::PltPointReader(PointColumn& x, PointColumn& y, PenColumn& pen, const Entry& entry)
    : x_(x), y_(y), pens_(pen) {
    x.Clear();
    y.Clear();
    pen.clear();
    Enter(entry);
    markX_ = markY_ = entry.inCommand ? -1 : 0;
}

void PltPointReader::Enter(const Entry& entry) {
    // After a separator nothing of the values before is left; past its
    // third character a command's length no longer matters.
    command_ = entry.inCommand ? kLongCommand : 0;
    pen_ = entry.pen;
    xFlag_ = entry.xFlag;
    negative_ = false;
    digits_[0] = digits_[1] = 0;
    longDigits_[0] = longDigits_[1] = false;
    longText_[0].clear();
    longText_[1].clear();
}

bool PltPointReader::Fits(const PltPointReader& block) const {
    return x_.values.capacity() - x_.values.size() >= block.x_.values.size() &&
           y_.values.capacity() - y_.values.size() >= block.y_.values.size() && pens_.Fits(block.pens_);
}

PltPointReader::Room PltPointReader::Place(const PltPointReader& block) {
    const int32_t baseX = x_.size(), baseY = y_.size();
    Room room;
    room.x = x_.AppendBlock(block.x_);
    room.y = y_.AppendBlock(block.y_);
    room.pen = pens_.Place(block.pens_);
    if (block.markX_ >= 0) {
        markX_ = baseX + block.markX_;
        markY_ = baseY + block.markY_;
    }
    return room;
}

void PltPointReader::StoreValue(bool isX) {
    int list = isX ? 0 : 1;
    PointColumn& column = isX ? x_ : y_;
    if (longDigits_[list]) {
        PushLong(list, negative_);
    } else if (digits_[list] <= 2147483647ULL) {
        int32_t v = static_cast<int32_t>(digits_[list]);
        column.Push(negative_ ? -v : v);
    } else {
        column.PushWide(negative_, 0, digits_[list]);
    }
    // Each X value carries its command's pen. (The pen array is also cut
    // and grown at every Y value, but every index up to the last X value is
    // rewritten by that X value's own command, so only this is visible.)
    if (isX) pens_.push_back(pen_);
    digits_[list] = 0;
    negative_ = false;
}

inline void PltPointReader::Char(char c) {
    if (c == '\r' || c == '\n') return;
    if (command_ < kLongCommand) ++command_;
    if (command_ == 1) {
        first_ = c;
        if (c == ';') command_ = 0;
        return;
    }
    if (command_ == 2) {
        second_ = c;
        if (c == ';') {
            command_ = 0;
            return;
        }
        pen_ = PenOfCommand(first_, second_);
        xFlag_ = true;
        negative_ = false;
        digits_[0] = digits_[1] = 0;
        longDigits_[0] = longDigits_[1] = false;
        longText_[0].clear();
        longText_[1].clear();
        return;
    }
    if (c == ';') {
        // A command of three characters or fewer is dropped whole.
        if (command_ > 3 && pen_ != kPenNone) StoreValue(false);
        command_ = 0;
        markX_ = x_.size();
        markY_ = y_.size();
        return;
    }
    if (pen_ == kPenNone) return;
    if (c >= '0' && c <= '9') {
        int list = xFlag_ ? 0 : 1;
        if (longDigits_[list]) {
            TakeLongDigits(list, &c, &c + 1);
        } else if (digits_[list] >= kLongDigits) {
            longDigits_[list] = true;
            longTail_[list] = 0;
            longTailDigits_[list] = 0;
            TakeLongDigits(list, &c, &c + 1);
        } else {
            digits_[list] = digits_[list] * 10 + static_cast<uint64_t>(c - '0');
        }
    } else if (c == '-') {
        negative_ = true;
    } else if (c == ',' || c == ' ') {
        StoreValue(xFlag_);
        xFlag_ = !xFlag_;
    }
}

namespace {
// The eight bytes at `at` less '0' each, the first byte the lowest.
inline uint64_t DigitBytes(const char* at) {
    uint64_t bytes;
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte read is the lowest");
    std::memcpy(&bytes, at, 8);
    return bytes - 0x3030303030303030ULL;
}
// The first byte outside '0' .. '9' has its high bit set here (a borrow or
// carry only reaches the bytes after it).
inline uint64_t Outside(uint64_t digits) {
    return (digits | (digits + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
}
// The value of eight digit bytes, the first the highest: pairs, fours and
// the eight combined.
inline uint64_t DigitsValue(uint64_t digits) {
    uint64_t v = digits * 10 + (digits >> 8);
    return (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
            (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
           32;
}

// The digits at `at`, when fewer than eight are followed by something else
// in its eight bytes (a value of a job nearly always is): their count, and
// their value in `value` (unset when there are none). Eight when they run
// on, with the value of those eight.
inline int ShortDigitRun(const char* at, uint64_t& value) {
    const uint64_t digits = DigitBytes(at);
    const uint64_t outside = Outside(digits);
    if (outside == 0) {
        value = DigitsValue(digits);
        return 8;
    }
    const int run = __builtin_ctzll(outside) / 8;
    if (run == 0) return 0;
    // The run's digits at the top, zeros (leading zeros of the number)
    // below; the bytes after the run go unread.
    value = DigitsValue(digits << (8 * (8 - run)));
    return run;
}
}  // namespace

inline const char* PltPointReader::TakeLongDigits(int list, const char* at, const char* const end) {
    if (!longText_[list].empty()) return TakeLongText(list, at, end);
    // Up to 19 digits after the first 18 the value is held as a number.
    uint64_t tail = longTail_[list], eight;
    int n = longTailDigits_[list];
    while (n <= kTailDigits - 8 && end - at >= 8) {
        const int run = ShortDigitRun(at, eight);
        if (run == 0) break;
        tail = tail * kPowersOfTen[run] + eight;
        n += run;
        at += run;
        if (run < 8) break;  // and something else follows
    }
    for (; n < kTailDigits && at < end && IsDigit(*at); ++at, ++n) tail = tail * 10 + static_cast<uint64_t>(*at - '0');
    longTail_[list] = tail;
    longTailDigits_[list] = n;
    if (at == end || !IsDigit(*at)) return at;
    return TakeLongText(list, at, end);
}

const char* PltPointReader::TakeLongText(int list, const char* at, const char* const end) {
    if (longText_[list].empty()) {
        // A 38th digit: the value is held as its text from here on.
        const std::string tail = std::to_string(longTail_[list]);
        longText_[list] = std::to_string(digits_[list]);
        longText_[list].append(static_cast<size_t>(kTailDigits) - tail.size(), '0');
        longText_[list] += tail;
    }
    const char* const from = at;
    while (at < end && IsDigit(*at)) ++at;
    longText_[list].append(from, at);
    return at;
}

inline void PltPointReader::PushLong(int list, bool negative) {
    PointColumn& column = list == 0 ? x_ : y_;
    if (longText_[list].empty()) {
        uint64_t high, low;
        MultiplyAdd(digits_[list], kPowersOfTen[longTailDigits_[list]], longTail_[list], high, low);
        column.PushWide(negative, high, low);
    } else {
        column.PushWide(negative, longText_[list]);
        longText_[list].clear();
    }
    longDigits_[list] = false;
}

PltPointReader::PairRoom PltPointReader::NewPairBatch() {
    // (Room in both first: nothing is appended when it cannot be had.)
    x_.values.reserve(x_.values.size() + kPairBatch);
    y_.values.reserve(y_.values.size() + kPairBatch);
    int32_t* const xs = x_.values.Append(kPairBatch);
    return {xs, y_.values.Append(kPairBatch)};
}

const char* PltPointReader::TakePairs(const char* at, const char* const end, char pen) {
    // Most of a job is pairs of values of a few digits, each ended by a
    // separator: an X, its pen and its Y are taken in one go, written
    // straight into room set aside in the columns for a batch of them.
    // Whatever else comes (a value of eight digits or more, a sign, the
    // command's end) is left to the reader's other ways, with the reader
    // as a pair leaves it.
    int32_t* xs = nullptr;
    int32_t* ys = nullptr;
    size_t n = 0, room = 0;  // pairs in the batch, and its room
    auto settle = [&] {
        x_.values.resize(x_.values.size() - (room - n));
        y_.values.resize(y_.values.size() - (room - n));
        pens_.PushRun(pen, n);
    };
    // Both values' eight bytes lie before `end`.
    while (end - at >= 16) {
        uint64_t x, y;
        const int xRun = ShortDigitRun(at, x);
        if (xRun == 0 || xRun == 8 || (at[xRun] != ',' && at[xRun] != ' ')) break;
        const char* const second = at + xRun + 1;
        const int yRun = ShortDigitRun(second, y);
        if (yRun == 0 || yRun == 8 || (second[yRun] != ',' && second[yRun] != ' ')) break;
        if (n == room) {
            settle();
            const PairRoom batch = NewPairBatch();
            xs = batch.xs;
            ys = batch.ys;
            n = 0;
            room = kPairBatch;
        }
        xs[n] = static_cast<int32_t>(x);
        ys[n] = static_cast<int32_t>(y);
        ++n;
        at = second + yRun + 1;
    }
    settle();
    return at;
}

namespace {
// A value of one to seven digits at `at`, with a "-" before it or not,
// ended by `stop` or by `stop2`: its value in `value`, and where it ends
// (at the stop); nullptr when it is not such a value. Reads 9 bytes.
inline const char* ShortSignedValue(const char* at, char stop, char stop2, int32_t& value) {
    const bool negative = *at == '-';
    at += negative;
    uint64_t digits;
    const int run = ShortDigitRun(at, digits);
    if (run == 0 || run == 8 || (at[run] != stop && at[run] != stop2)) return nullptr;
    const int32_t v = static_cast<int32_t>(digits);
    value = negative ? -v : v;
    return at + run;
}
}  // namespace

const char* PltPointReader::TakeOnePairCommands(const char* at, const char* const end) {
    // A job of single points and short moves is mostly commands of one pair
    // ("PU12,34;"), one after another or a line each: a run of them, each
    // whole in the bytes, is taken in one go, written straight into room set
    // aside in the columns for a batch of them, and leaves the reader as
    // their characters one by one would.
    int32_t* xs = nullptr;
    int32_t* ys = nullptr;
    size_t n = 0, room = 0;  // pairs in the batch, and its room
    const char* last = nullptr;  // the last command taken
    auto settle = [&] {
        x_.values.resize(x_.values.size() - (room - n));
        y_.values.resize(y_.values.size() - (room - n));
        room = n;
    };
    try {
        for (;;) {
            // Line breaks count for nothing anywhere, so none between
            // commands either.
            while (at < end && (*at == '\n' || *at == '\r')) ++at;
            // "PU-1234567,-1234567;": the bytes both values are read from lie
            // before `end`.
            if (end - at < 20 || at[0] != 'P') break;
            const char pen = PenOfCommand('P', at[1]);
            if (pen == kPenNone) break;
            int32_t x, y;
            const char* const xEnd = ShortSignedValue(at + 2, ',', ' ', x);
            if (!xEnd) break;
            const char* const yEnd = ShortSignedValue(xEnd + 1, ';', ';', y);
            if (!yEnd) break;
            if (n == room) {
                settle();
                const PairRoom batch = NewPairBatch();
                xs = batch.xs;
                ys = batch.ys;
                n = 0;
                room = kPairBatch;
            }
            pens_.push_back(pen);
            xs[n] = x;
            ys[n] = y;
            ++n;
            last = at;
            at = yEnd + 1;
        }
    } catch (...) {
        settle();
        throw;
    }
    settle();
    if (last) {
        first_ = 'P';
        second_ = last[1];
        pen_ = PenOfCommand('P', last[1]);
        xFlag_ = false;  // the Y value is the command's last
        negative_ = false;
        digits_[0] = digits_[1] = 0;
        longDigits_[0] = longDigits_[1] = false;
        longText_[0].clear();
        longText_[1].clear();
        command_ = 0;
        markX_ = x_.size();
        markY_ = y_.size();
    }
    return at;
}

void PltPointReader::Feed(const char* data, size_t size) {
    const char* at = data;
    const char* const end = data + size;
    while (at < end) {
        if (command_ == 0) {
            const char* const next = TakeOnePairCommands(at, end);
            if (next != at) {
                at = next;
                continue;
            }
        }
        // Values and their separators are most of a job: a value that is
        // ended by a separator is taken here in one go, the reader's state
        // held in locals meanwhile. (The other list holds no digits here:
        // only a ";" leaves it any, and the next command clears them.)
        if (command_ >= 2 && pen_ != kPenNone) {
            const char* const from = at;
            bool xFlag = xFlag_, negative = negative_;
            const char pen = pen_;
            for (;;) {
                const int list = xFlag ? 0 : 1;
                uint64_t value = digits_[list];
                bool isLong = longDigits_[list];
                if (!isLong) {
                    int run = 8;
                    if (value == 0 && end - at >= 8) {
                        run = ShortDigitRun(at, value);
                        at += run;
                    }
                    if (run == 8) {
                        // More may follow: eight digits at a time while all
                        // of them would still be taken one by one.
                        uint64_t eight;
                        while (value < kPowersOfTen[9] && end - at >= 8 && ShortDigitRun(at, eight) == 8) {
                            value = value * kPowersOfTen[8] + eight;
                            at += 8;
                        }
                        while (at < end && static_cast<unsigned char>(*at - '0') < 10 && value < kLongDigits) {
                            value = value * 10 + static_cast<uint64_t>(*at - '0');
                            ++at;
                        }
                        if (at < end && static_cast<unsigned char>(*at - '0') < 10) {
                            isLong = longDigits_[list] = true;
                            digits_[list] = value;
                            longTail_[list] = 0;
                            longTailDigits_[list] = 0;
                        }
                    }
                }
                if (isLong) at = TakeLongDigits(list, at, end);
                if (at == end || (*at != ',' && *at != ' ')) {
                    digits_[list] = value;
                    break;
                }
                PointColumn& column = list == 0 ? x_ : y_;
                const bool wide = isLong || value > 2147483647ULL;
                if (isLong) {
                    PushLong(list, negative);
                } else if (wide) {
                    column.PushWide(negative, 0, value);
                } else {
                    const int32_t v = static_cast<int32_t>(value);
                    column.values.push_back(negative ? -v : v);
                }
                if (list == 0) pens_.push_back(pen);
                digits_[list] = 0;
                negative = false;
                xFlag = !xFlag;
                ++at;
                // A command that goes on after a pair read here (one pair
                // a command is another common job) mostly goes on in pairs;
                // one of wide values, with wide values.
                if (list == 1 && !wide) at = TakePairs(at, end, pen);
            }
            xFlag_ = xFlag;
            negative_ = negative;
            if (at != from) command_ = kLongCommand;
        }
        if (at == end) break;
        Char(*at++);
    }
}

void PltPointReader::Finish() {
    if (command_ != 0) {
        // The last command has no ";": nothing of it is kept.
        x_.Truncate(markX_);
        y_.Truncate(markY_);
        pens_.Truncate(static_cast<size_t>(markX_));
    }
    int32_t last = x_.size();  // j + 1
    x_.Push(0);
    // Every command stores at least as many Y values as X values, so PltY
    // already reaches index j; anything beyond is cut.
    y_.Truncate(last);
    while (y_.size() < last) y_.Push(0);
    y_.Push(0);
    // Every X value came with its pen, so the pens reach index j too.
    pens_.push_back(kPenUp);
}

int32_t ReadWorkers = 0;
size_t ReadBlockBytes = size_t{1} << 18;

namespace {
// The block of the reader on one thread.
constexpr size_t kBlock = size_t{1} << 20;
// Below this the threads cost more than they take over.
constexpr uint64_t kThreadedBytes = uint64_t{4} << 20;
// Three keep up with the thread reading the file: a fourth adds CPU time, not speed.
constexpr unsigned kMostReadWorkers = 3;

// A job of one long command has no ";" for megabytes, all of which the
// thread reading the file looks through: sixteen bytes at a time where the
// processor has the instructions for it (every Windows build), else eight.
inline uint64_t Word(const char* at) {
    uint64_t w;
    std::memcpy(&w, at, 8);
    return w;
}
// The high bit of every byte of w that equals c (exactly: no carry crosses
// a byte).
inline uint64_t BytesEqual(uint64_t w, char c) {
    const uint64_t x = w ^ (0x0101010101010101ULL * static_cast<unsigned char>(c));
    return ~(((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | x) & 0x8080808080808080ULL;
}

// Where the bytes from..size end after their last ";"; `from` when they have none.
size_t AfterLastSemicolon(const char* bytes, size_t from, size_t size) {
    size_t at = size;
#if defined(__SSE2__)
    const __m128i semicolon = _mm_set1_epi8(';');
    for (; at - from >= 16; at -= 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at - 16));
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, semicolon)));
        // (Bit k stands for byte at - 16 + k: the last ";" is the highest.)
        if (found != 0) return at - 16 + static_cast<size_t>(31 - __builtin_clz(found)) + 1;
    }
#endif
    while (at - from >= 8 && BytesEqual(Word(bytes + at - 8), ';') == 0) at -= 8;
    while (at > from && bytes[at - 1] != ';') --at;
    return at;
}

// Whether the separators ("," and " ") among bytes from..to are odd in
// number: a byte's matches are added up modulo two in its own lane.
bool OddSeparators(const char* bytes, size_t from, size_t to) {
    size_t at = from;
    unsigned odd = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(','), space = _mm_set1_epi8(' ');
    __m128i lanes = _mm_setzero_si128();
    for (; to - at >= 16; at += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        lanes = _mm_xor_si128(lanes, _mm_or_si128(_mm_cmpeq_epi8(w, comma), _mm_cmpeq_epi8(w, space)));
    }
    odd = static_cast<unsigned>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(lanes))));
#endif
    uint64_t words = 0;
    for (; to - at >= 8; at += 8) {
        const uint64_t w = Word(bytes + at);
        words ^= BytesEqual(w, ',') | BytesEqual(w, ' ');
    }
    odd += static_cast<unsigned>(__builtin_popcountll(words));
    for (; at < to; ++at) odd += (bytes[at] == ',') | (bytes[at] == ' ');
    return odd % 2 == 1;
}

// Moves a cut at `from`, where the reader is as `entry` says and no ";"
// follows, on to just after the last separator of the command there, when
// that command's first two characters are behind it; gives the new cut,
// with `entry` saying where the reader is then.
size_t CutInCommand(const char* bytes, size_t from, size_t size, PltPointReader::Entry& entry) {
    size_t at = from;
    PltPointReader::Entry there = entry;
    if (!there.inCommand) {
        char head[2];
        int seen = 0;
        while (at < size && seen < 2) {
            const char c = bytes[at++];
            if (c != '\r' && c != '\n') head[seen++] = c;
        }
        if (seen < 2) return from;
        there.inCommand = true;
        there.pen = PenOfCommand(head[0], head[1]);
        there.xFlag = true;
    }
    size_t cut = size;
    while (cut > at && bytes[cut - 1] != ',' && bytes[cut - 1] != ' ') --cut;
    if (cut == at) return from;
    // Every separator of a command with a pen turns from X to Y or back.
    if (OddSeparators(bytes, at, cut)) there.xFlag = !there.xFlag;
    entry = there;
    return cut;
}

// A job read on several threads. Every ";" ends the command it is in,
// whatever its length, and the reader then starts over: line breaks are
// skipped wherever they are, and all that a command left behind is set anew
// at the next command's second character, before any of its values. Inside
// a command, just after a separator, the reader holds only the command's
// pen and whether an X or a Y value comes next. So the thread reading the
// file cuts it into blocks that end just after a ";" or such a separator,
// the workers read each block, from where the one before ended, into
// columns of its own, and add them to the job's strictly in file order;
// only the bytes after the last cut are read on this thread, where an
// unfinished last command is dropped as ever.
class BlockReading {
public:
    BlockReading(PltPointReader& reader, int workers, size_t blockBytes) : reader_(reader), blockBytes_(blockBytes) {
        try {
            // Two blocks a worker (one being read, one read and waiting for
            // its turn) and two more, so that the next ones are read from
            // the file while every worker is busy.
            blocks_.resize(2 * static_cast<size_t>(workers) + 2);
            // A block's columns lie in the same storage, with room for a
            // block at eight bytes a point or more: they are filled over
            // and over, and on fresh small pages of their own every block
            // read would first cost its share of faults (the blocks are
            // large so that they are handed over seldom). A block of
            // shorter values moves its columns into storage of their own
            // once, and keeps them.
            const size_t bytes = ((2 * blocks_.size() + 1) * blockBytes_ + 63) & ~size_t{63};
            const size_t points = blockBytes_ / 8;
            room_ = Storage(bytes + 3 * blocks_.size() * points * sizeof(int32_t));
            if (!room_) throw std::bad_alloc();
            char* at = room_.get();
            auto* columns = reinterpret_cast<int32_t*>(at + bytes);
            for (Block& b : blocks_) {
                b.bytes = at;
                at += 2 * blockBytes_;
                b.x.values.Lend(columns, points);
                b.y.values.Lend(columns + points, points);
                b.pen.Lend(columns + 2 * points, points);
                columns += 3 * points;
                free_.push_back(&b);
            }
            carry_ = at;
            for (int w = 0; w < workers; ++w) threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // As many threads as could be had; with none the file is read
            // on this thread alone.
        } catch (const std::bad_alloc&) {
            // Nor the room for the blocks: read on this thread alone.
            free_.clear();
        }
    }
    ~BlockReading() { Stop(); }
    BlockReading(const BlockReading&) = delete;
    BlockReading& operator=(const BlockReading&) = delete;

    bool Ready() const { return !threads_.empty() && !free_.empty(); }
    // The blocks' storage, once the file is read; the workers are stopped
    // first, as it holds the blocks' columns too.
    Storage TakeRoom() {
        Stop();
        return std::move(room_);
    }

    // Reads the whole file into the reader.
    void Run(InputFile& file) {
        size_t carried = 0;        // bytes after the last cut
        PltPointReader::Entry next;  // where they start
        bool midCommand = false;   // this thread's reader is inside a command no block could end in
        for (;;) {
            Block* b = TakeFree();
            if (!b) break;
            char* const bytes = b->bytes;
            std::memcpy(bytes, carry_, carried);
            const size_t n = file.Read(bytes + carried, blockBytes_);
            if (n == 0) {
                GiveBack(b);
                break;
            }
            const size_t size = carried + n;
            size_t begin = 0;
            PltPointReader::Entry entry = next;
            if (midCommand) {
                // That command is read here up to its ";".
                const char* semi = static_cast<const char*>(std::memchr(bytes, ';', size));
                begin = semi ? static_cast<size_t>(semi - bytes) + 1 : size;
                reader_.Feed(bytes, begin);
                midCommand = semi == nullptr;
                entry = PltPointReader::Entry();
            }
            // Cut after the last ";", or failing that where the entry is,
            // and then on inside the command there.
            const size_t noSemicolon = std::max(begin, carried);  // the carry has none
            size_t cut = AfterLastSemicolon(bytes, noSemicolon, size);
            PltPointReader::Entry after;
            if (cut == noSemicolon) {
                cut = begin;
                after = entry;
            }
            if (!midCommand) cut = CutInCommand(bytes, cut, size, after);
            if (cut == begin) {
                // Nothing to hand out: this thread goes on with it once
                // every block before it is in.
                if (!midCommand) {
                    Drain();
                    reader_.Enter(entry);
                }
                reader_.Feed(bytes + begin, size - begin);
                midCommand = true;
                carried = 0;
                GiveBack(b);
                continue;
            }
            carried = size - cut;
            std::memcpy(carry_, bytes + cut, carried);
            next = after;
            b->begin = begin;
            b->size = cut - begin;
            b->entry = entry;
            Hand(b);
        }
        Drain();
        if (!midCommand) reader_.Enter(next);
        reader_.Feed(carry_, carried);
    }

private:
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    struct Block {
        char* bytes = nullptr;  // room for 2 x blockBytes_
        size_t begin = 0, size = 0;
        PltPointReader::Entry entry;
        uint64_t number = 0;
        PointColumn x, y;
        PenColumn pen;
        std::optional<PltPointReader> reader;  // of x, y and pen
        std::exception_ptr failure;            // of reading it
    };

    Block* TakeFree() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty() || failure_; });
        if (failure_) return nullptr;
        Block* b = free_.back();
        free_.pop_back();
        return b;
    }
    void GiveBack(Block* b) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(b);
    }
    void Hand(Block* b) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            b->number = handed_++;
            queue_.push_back(b);
        }
        changed_.notify_all();
    }
    // Waits until every block handed out is added; passes a worker's failure on.
    void Drain() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return added_ == handed_ && copying_ == 0; });
        if (failure_) std::rethrow_exception(failure_);
    }

    void Work() {
        for (;;) {
            Block* b;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                b = queue_.front();
                queue_.pop_front();
            }
            b->failure = nullptr;
            b->reader.emplace(b->x, b->y, b->pen, b->entry);
            try {
                b->reader->Feed(b->bytes + b->begin, b->size);
            } catch (...) {
                b->failure = std::current_exception();
            }
            // A block gets its place after the blocks before it. One whose
            // turn has not come waits, read, while this worker goes on with
            // the next block; the worker that places the block before it
            // places it next. The copying into the places is done beside
            // other blocks'.
            bool waiting = true;  // b is not yet among the blocks read
            for (;;) {
                Block* p;
                PltPointReader::Room room{};
                bool placed = false;
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    if (waiting) read_[b->number] = b;
                    waiting = false;
                    const auto next = read_.find(added_);
                    if (next == read_.end()) break;
                    p = next->second;
                    read_.erase(next);
                    std::exception_ptr failure = p->failure;
                    if (!failure && !failure_) {
                        try {
                            if (!reader_.Fits(*p->reader)) {
                                // The columns move: not while a block is copied into them.
                                changed_.wait(lock, [this] { return stop_ || copying_ == 0; });
                                if (stop_) return;
                            }
                            room = reader_.Place(*p->reader);
                            placed = true;
                            ++copying_;
                        } catch (...) {
                            failure = std::current_exception();
                        }
                    }
                    if (failure && !failure_) failure_ = failure;
                    ++added_;
                    if (!placed) free_.push_back(p);
                }
                changed_.notify_all();
                if (!placed) continue;
                std::copy(p->x.values.begin(), p->x.values.end(), room.x);
                std::copy(p->y.values.begin(), p->y.values.end(), room.y);
                PenColumn::CopyChanges(p->pen, room.pen);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    --copying_;
                    free_.push_back(p);
                }
                changed_.notify_all();
            }
        }
    }

    PltPointReader& reader_;
    const size_t blockBytes_;
    std::vector<Block> blocks_;
    Storage room_;  // the blocks' bytes, the carry, then the blocks' columns
    char* carry_ = nullptr;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Block*> free_;
    std::deque<Block*> queue_;
    std::map<uint64_t, Block*> read_;  // read, waiting for their turn
    uint64_t handed_ = 0, added_ = 0;
    int copying_ = 0;  // blocks placed and being copied
    std::exception_ptr failure_;
    bool stop_ = false;
};

int ReadThreads(uint64_t size) {
    if (ReadWorkers != 0) return ReadWorkers;
    if (size < kThreadedBytes) return 0;
    // One worker beside the thread reading the file gains nothing.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 3 ? 0 : static_cast<int>(std::min(cores - 1, kMostReadWorkers));
}
}  // namespace

void ReadPltPoints(const std::string& path, Storage* room) {
    if (path.empty()) {
        ShowText("目前没有打开文件", MessageIcon::None);
        return;
    }
    PltPointReader reader;
    auto file = Sys().OpenRead(path);
    // Room for the points a job of this size usually holds (more than 8
    // bytes a point is the rule), so the columns seldom move as they grow.
    const uint64_t size = file->SizeHint();
    auto reserve = [size] {
        if (size > 0 && size < (uint64_t{1} << 36)) {
            const size_t points = static_cast<size_t>(size / 8) + 2;
            PltX.values.reserve(points);
            PltY.values.reserve(points);
            PltPen.reserve(points);
        }
    };
    if (const int workers = ReadThreads(size); workers > 0) {
        BlockReading reading(reader, workers, std::max<size_t>(ReadBlockBytes, 1));
        // (While the workers start: no block is handed to them before.)
        reserve();
        if (reading.Ready()) {
            reading.Run(*file);
            reader.Finish();
            if (room) *room = reading.TakeRoom();
            return;
        }
    }
    reserve();
    // A job is read in a few large reads through one block of its own (left
    // unset: every read fills what it hands over), on large pages when the
    // job fills it many times.
    Storage block = size >= kBlock ? Storage(kBlock) : Storage();
    std::unique_ptr<char[]> small;
    if (!block) small.reset(new char[kBlock]);
    char* const bytes = block ? block.get() : small.get();
    for (size_t n; (n = file->Read(bytes, kBlock)) > 0;) reader.Feed(bytes, n);
    reader.Finish();
}

}  // namespace vantrel
