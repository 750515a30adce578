// ReadPltPoints: the host's HPGL export of a multi-part job as points.
//
// Only "PD", "PU" and "PA" commands count. Malformed commands are read by
// the same rules as well-formed ones, so a stray separator shifts the X and
// Y values against each other instead of failing: jobs that the tool has
// always accepted must keep cutting the same way.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Errors.h"
#include "segment/Segmentation.h"
#include "settings/ModuleIni.h"

namespace vantrel {

PointColumn PltX, PltY;
std::vector<char> PltPen;

// --- PointColumn -----------------------------------------------------------

size_t PointColumn::WideAt(int32_t i) const {
    // Values are mostly read in index order, a column or two at a time: the
    // next wide value after the last one found is tried before a search.
    // Each thread keeps its own places.
    struct Place {
        const PointColumn* column = nullptr;
        size_t at = 0;
    };
    thread_local Place places[2];
    thread_local int older = 0;
    Place* place = places[0].column == this ? &places[0] : places[1].column == this ? &places[1] : nullptr;
    const size_t count = wideIndex_.size();
    if (place) {
        for (size_t at = place->at; at < count && at <= place->at + 1; ++at) {
            if ((wideIndex_[at] & ~kNegative) == static_cast<uint32_t>(i)) {
                place->at = at;
                return at;
            }
        }
    } else {
        place = &places[older];
        older ^= 1;
        place->column = this;
    }
    place->at = FirstWideFrom(i);
    return place->at;
}

size_t PointColumn::FirstWideFrom(int32_t i) const {
    const uint32_t* first = wideIndex_.data();
    auto before = [](uint32_t entry, int32_t index) { return (entry & ~kNegative) < static_cast<uint32_t>(index); };
    return static_cast<size_t>(std::lower_bound(first, first + wideIndex_.size(), i, before) - first);
}

uint64_t PointColumn::WrappedEnd(size_t k) const {
    const uint64_t wrapped = static_cast<uint64_t>(std::upper_bound(wraps_.begin(), wraps_.end(), k) - wraps_.begin());
    return (wrapped << 32) | wideEnd_[k];
}

namespace {
constexpr unsigned kMinus = 0xA, kPad = 0xF;
// The most digits of a value that a double always holds (below 10^308),
// and the fewest of one it never holds (10^309 and above).
constexpr size_t kReadableDigits = 308, kOverflowDigits = 310;

// The characters of a wide value's text.
class TextNibbles {
public:
    TextNibbles(const unsigned char* bytes, size_t length) : bytes_(bytes), length_(length) {}
    size_t size() const { return length_; }
    unsigned operator[](size_t j) const { return (j % 2 == 0 ? bytes_[j / 2] >> 4 : bytes_[j / 2]) & 0xF; }
    bool Negative() const { return (bytes_[0] >> 4) == kMinus; }
    size_t Digits() const { return length_ - (Negative() ? 1 : 0); }
    std::string Text() const {
        std::string text(length_, '-');
        for (size_t j = Negative() ? 1 : 0; j < length_; ++j) text[j] = static_cast<char>('0' + (*this)[j]);
        return text;
    }

private:
    const unsigned char* bytes_;
    size_t length_;
};

// Whether reading the text as a number overflows (strtod's range error).
bool Overflows(const std::string& text) {
    errno = 0;
    std::strtod(text.c_str(), nullptr);
    return errno == ERANGE;
}
}  // namespace

size_t PointColumn::TextLength(size_t k) const {
    const uint64_t begin = WideBegin(k), end = WideEnd(k);
    return static_cast<size_t>(2 * (end - begin) - ((texts_[end - 1] & 0xF) == kPad ? 1 : 0));
}

namespace {
bool ReadableText(const TextNibbles& text) {
    const size_t digits = text.Digits();
    if (digits <= kReadableDigits) return true;
    if (digits >= kOverflowDigits) return false;
    return !Overflows(text.Text());
}
}  // namespace

bool PointColumn::WideReadable(size_t k) const {
    // Two characters a byte: up to kReadableDigits characters need no look.
    const uint64_t begin = WideBegin(k);
    if (WideEnd(k) - begin <= kReadableDigits / 2) return true;
    return ReadableText(TextNibbles(texts_.data() + begin, TextLength(k)));
}

#ifdef __SIZEOF_INT128__
namespace {
// The nearest double to u, halves to even, as strtod rounds: the top 64
// bits with every lower one folded into the last (they all lie below the
// rounding position), converted, and scaled by a power of two.
double NearestDouble(unsigned __int128 u) {
    const uint64_t high = static_cast<uint64_t>(u >> 64);
    if (high == 0) return static_cast<double>(static_cast<uint64_t>(u));
    const int shift = __builtin_clzll(high);
    const unsigned __int128 top = u << shift;
    const uint64_t folded = static_cast<uint64_t>(top >> 64) | (static_cast<uint64_t>(top) != 0 ? 1 : 0);
    const uint64_t scaleBits = static_cast<uint64_t>(1023 + 64 - shift) << 52;  // 2^(64 - shift)
    double scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    return static_cast<double>(folded) * scale;
}
}  // namespace
#endif

double PointColumn::WideNumber(size_t k) const {
    if (!WideReadable(k)) ThrowOverflow();
    const uint64_t begin = WideBegin(k);
    const unsigned char* bytes = texts_.data() + begin;
#ifdef __SIZEOF_INT128__
    const size_t count = static_cast<size_t>(WideEnd(k) - begin);
    // Up to 38 digits the value is an exact integer of 128 bits. Its digits
    // are gathered in two 64-bit halves.
    const bool negative = (wideIndex_[k] & kNegative) != 0;
    const size_t digits = 2 * count - ((bytes[count - 1] & 0xF) == kPad ? 1 : 0) - (negative ? 1 : 0);
    if (digits <= 38) {
        unsigned char d[40];
        size_t n = 0, b = 0;
        if (negative) {
            d[n++] = bytes[0] & 0xF;
            b = 1;
        }
        for (; b < count; ++b) {
            d[n++] = bytes[b] >> 4;
            d[n++] = bytes[b] & 0xF;
        }
        n = digits;  // drops the pad
        const size_t highEnd = std::min<size_t>(n, 19);
        uint64_t high = 0, low = 0, scale = 1;
        size_t j = 0;
        for (; j < highEnd; ++j) high = high * 10 + d[j];
        for (; j < n; ++j) {
            low = low * 10 + d[j];
            scale *= 10;
        }
        const double number = NearestDouble(static_cast<unsigned __int128>(high) * scale + low);
        return negative ? -number : number;
    }
#endif
    return std::strtod(TextNibbles(bytes, TextLength(k)).Text().c_str(), nullptr);
}

void PointColumn::ThrowOverflow() { throw ProgramError(err::kOverflow, "Overflow"); }

double PointColumn::WideLevel(size_t k) const {
    constexpr double kBeyond = 0x1p40;  // beyond every 32-bit value
    if (!(wideIndex_[k] & kNegative)) return kBeyond;
    // "-2147483648" packed: the one wide value a 32-bit value can equal.
    static const unsigned char kLowest[] = {0xA2, 0x14, 0x74, 0x83, 0x64, 0x8F};
    const uint64_t begin = WideBegin(k);
    if (WideEnd(k) - begin == sizeof kLowest && std::memcmp(texts_.data() + begin, kLowest, sizeof kLowest) == 0)
        return -2147483648.0;
    return -kBeyond;
}

std::string PointColumn::Text(int32_t i) const {
    if (!IsWide(i)) return std::to_string(values[i]);
    const size_t k = WideAt(i);
    return TextNibbles(texts_.data() + WideBegin(k), TextLength(k)).Text();
}

bool PointColumn::SameText(int32_t a, const PointColumn& other, int32_t b) const {
    bool wideA = IsWide(a), wideB = other.IsWide(b);
    if (!wideA && !wideB) return values[a] == other.values[b];
    // A value kept aside never equals one that 32 bits hold.
    if (!wideA || !wideB) return false;
    const size_t ka = WideAt(a), kb = other.WideAt(b);
    const uint64_t beginA = WideBegin(ka), bytes = WideEnd(ka) - beginA;
    const uint64_t beginB = other.WideBegin(kb);
    return other.WideEnd(kb) - beginB == bytes &&
           std::memcmp(texts_.data() + beginA, other.texts_.data() + beginB, static_cast<size_t>(bytes)) == 0;
}

void PointColumn::Push(int32_t v) {
    if (v == kWide) {
        PushWide(true, "2147483648");
        return;
    }
    values.push_back(v);
}

void PointColumn::PushWide(bool negative, std::string_view digits) {
    const size_t wides = wideIndex_.size(), oldTexts = texts_.size(), oldWraps = wraps_.size();
    try {
        // Two characters a byte; a "-" first shifts the digits by half a byte.
        const size_t n = digits.size(), length = n + (negative ? 1 : 0);
        unsigned char* out = texts_.Append((length + 1) / 2);
        const char* d = digits.data();
        auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
        size_t j = 0;
        if (negative) {
            *out++ = static_cast<unsigned char>(kMinus << 4 | digit(d[0]));
            j = 1;
        }
        for (; j + 1 < n; j += 2) *out++ = static_cast<unsigned char>(digit(d[j]) << 4 | digit(d[j + 1]));
        if (j < n) *out = static_cast<unsigned char>(digit(d[j]) << 4 | kPad);
        const uint64_t end = texts_.size();
        while ((end >> 32) > wraps_.size()) wraps_.push_back(wides);
        wideEnd_.push_back(static_cast<uint32_t>(end));
        wideIndex_.push_back(static_cast<uint32_t>(size()) | (negative ? kNegative : 0));
        values.push_back(kWide);
    } catch (...) {
        texts_.resize(oldTexts);
        wraps_.resize(oldWraps);
        wideEnd_.resize(wides);
        wideIndex_.resize(wides);
        throw;
    }
}

void PointColumn::Truncate(int32_t n) {
    if (n >= size()) return;
    values.resize(n);
    const size_t kept = FirstWideFrom(n);
    texts_.resize(kept == 0 ? 0 : static_cast<size_t>(WideEnd(kept - 1)));
    wideIndex_.resize(kept);
    wideEnd_.resize(kept);
    while (!wraps_.empty() && wraps_.back() >= kept) wraps_.pop_back();
}

// --- The reader ------------------------------------------------------------

namespace {
// Below this a digit list still fits 64 bits after one more digit.
constexpr uint64_t kLongDigits = 100000000000000000ULL;  // 10^17
// Past its third character a command's length no longer matters.
constexpr int kLongCommand = 4;
}  // namespace

PltPointReader::PltPointReader() {
    PltX.Clear();
    PltY.Clear();
    PltX.Push(0);
    PltY.Push(0);
    // The pen states are rewritten from index 1 on; index 0 never gets one.
    PltPen.assign(1, kPenNone);
}

void PltPointReader::StoreValue(bool isX) {
    int list = isX ? 0 : 1;
    PointColumn& column = isX ? PltX : PltY;
    if (longDigits_[list]) {
        column.PushWide(negative_, longText_[list]);
        longText_[list].clear();
        longDigits_[list] = false;
    } else if (digits_[list] <= 2147483647ULL) {
        int32_t v = static_cast<int32_t>(digits_[list]);
        column.Push(negative_ ? -v : v);
    } else {
        column.PushWide(negative_, std::to_string(digits_[list]));
    }
    // Each X value carries its command's pen. (The pen array is also cut
    // and grown at every Y value, but every index up to the last X value is
    // rewritten by that X value's own command, so only this is visible.)
    if (isX) PltPen.push_back(pen_);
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
        pen_ = kPenNone;
        if (first_ == 'P') {
            if (second_ == 'D') pen_ = kPenDown;
            else if (second_ == 'U' || second_ == 'A') pen_ = kPenUp;
        }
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
        markX_ = PltX.size();
        markY_ = PltY.size();
        return;
    }
    if (pen_ == kPenNone) return;
    if (c >= '0' && c <= '9') {
        int list = xFlag_ ? 0 : 1;
        if (longDigits_[list]) {
            longText_[list].push_back(c);
        } else if (digits_[list] >= kLongDigits) {
            longDigits_[list] = true;
            longText_[list] = std::to_string(digits_[list]);
            longText_[list].push_back(c);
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

void PltPointReader::Feed(const char* data, size_t size) {
    const char* at = data;
    const char* const end = data + size;
    while (at < end) {
        // Values and their separators are most of a job: a value that fits
        // and is ended by a separator is taken here in one go.
        while (command_ >= 2 && pen_ != kPenNone) {
            const int list = xFlag_ ? 0 : 1;
            if (longDigits_[list]) break;
            uint64_t value = digits_[list];
            const char* start = at;
            while (at < end && static_cast<unsigned char>(*at - '0') < 10 && value < kLongDigits) {
                value = value * 10 + static_cast<uint64_t>(*at - '0');
                ++at;
            }
            digits_[list] = value;
            if (at != start) command_ = kLongCommand;
            if (at == end || (*at != ',' && *at != ' ') || value > 2147483647ULL) break;
            const int32_t v = static_cast<int32_t>(value);
            if (list == 0) {
                PltX.values.push_back(negative_ ? -v : v);
                PltPen.push_back(pen_);
            } else {
                PltY.values.push_back(negative_ ? -v : v);
            }
            digits_[list] = 0;
            negative_ = false;
            xFlag_ = !xFlag_;
            command_ = kLongCommand;
            ++at;
        }
        if (at == end) break;
        Char(*at++);
    }
}

void PltPointReader::Finish() {
    if (command_ != 0) {
        // The last command has no ";": nothing of it is kept.
        PltX.Truncate(markX_);
        PltY.Truncate(markY_);
        PltPen.resize(markX_);
    }
    int32_t last = PltX.size();  // j + 1
    PltX.Push(0);
    // Every command stores at least as many Y values as X values, so PltY
    // already reaches index j; anything beyond is cut.
    PltY.Truncate(last);
    while (PltY.size() < last) PltY.Push(0);
    PltY.Push(0);
    PltPen.resize(last, kPenNone);
    PltPen.push_back(kPenUp);
}

void ReadPltPoints(const std::string& path) {
    if (path.empty()) {
        ShowText("目前没有打开文件", MessageIcon::None);
        return;
    }
    PltPointReader reader;
    auto file = Sys().OpenRead(path);
    // Room for the points a job of this size usually holds (more than 8
    // bytes a point is the rule), so the columns seldom move as they grow.
    if (uint64_t size = file->SizeHint(); size > 0 && size < (uint64_t{1} << 36)) {
        const size_t points = static_cast<size_t>(size / 8) + 2;
        PltX.values.reserve(points);
        PltY.values.reserve(points);
        PltPen.reserve(points);
    }
    // A job is read in a few large reads through one block of its own (left
    // unset: every read fills what it hands over).
    constexpr size_t kBlock = size_t{1} << 20;
    std::unique_ptr<char[]> block(new char[kBlock]);
    for (size_t n; (n = file->Read(block.get(), kBlock)) > 0;) reader.Feed(block.get(), n);
    reader.Finish();
}

}  // namespace vantrel
