// ReadPltPoints: the host's HPGL export of a multi-part job as points.
//
// Only "PD", "PU" and "PA" commands count. Malformed commands are read by
// the same rules as well-formed ones, so a stray separator shifts the X and
// Y values against each other instead of failing: jobs that the tool has
// always accepted must keep cutting the same way.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/Errors.h"
#include "segment/Segmentation.h"
#include "settings/ModuleIni.h"

namespace vantrel {

PointColumn PltX, PltY;
std::vector<char> PltPen;

// --- PointColumn -----------------------------------------------------------

const PointColumn::Wide& PointColumn::WideAt(int32_t i) const {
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
    if (place) {
        for (size_t at = place->at; at < wide.size() && at <= place->at + 1; ++at) {
            if (wide[at].index == i) {
                place->at = at;
                return wide[at];
            }
        }
    } else {
        place = &places[older];
        older ^= 1;
        place->column = this;
    }
    auto it = std::lower_bound(wide.begin(), wide.end(), i,
                               [](const Wide& w, int32_t index) { return w.index < index; });
    place->at = static_cast<size_t>(it - wide.begin());
    return *it;
}

double PointColumn::WideNumber(int32_t i) const {
    const Wide& w = WideAt(i);
    if (!w.readable) throw ProgramError(err::kOverflow, "Overflow");
    return w.number;
}

std::string PointColumn::Text(int32_t i) const {
    return IsWide(i) ? std::string(WideText(WideAt(i))) : std::to_string(values[i]);
}

bool PointColumn::SameText(int32_t a, const PointColumn& other, int32_t b) const {
    bool wideA = IsWide(a), wideB = other.IsWide(b);
    if (!wideA && !wideB) return values[a] == other.values[b];
    // A value kept aside never equals one that 32 bits hold.
    return wideA && wideB && WideText(WideAt(a)) == other.WideText(other.WideAt(b));
}

void PointColumn::Push(int32_t v) {
    if (v == kWide) {
        PushWide(true, "2147483648");
        return;
    }
    values.push_back(v);
}

void PointColumn::PushWide(bool negative, std::string digits) {
    Wide w;
    w.index = size();
    if (negative) digits.insert(digits.begin(), '-');
    w.at = texts.size();
    w.length = static_cast<uint32_t>(digits.size());
    texts += digits;
    errno = 0;
    w.number = std::strtod(digits.c_str(), nullptr);
    w.readable = errno != ERANGE;
    values.push_back(kWide);
    wide.push_back(std::move(w));
}

void PointColumn::Truncate(int32_t n) {
    if (n >= size()) return;
    values.resize(n);
    while (!wide.empty() && wide.back().index >= n) wide.pop_back();
    texts.resize(wide.empty() ? 0 : wide.back().at + wide.back().length);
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
        column.PushWide(negative_, std::move(longText_[list]));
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
