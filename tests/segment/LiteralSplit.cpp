/*
 * Computes, in plain single-threaded steps, the files, messages and passed error that splitting a
 * job's plot into horizontal bands should give, and the tests compare the product's outcome with
 * it. Read turns the plot text into parallel x, y and pen arrays of decimal texts. Split converts
 * the frame to plotter units at 40 per mm and runs State::PrintPart once per part: check the band
 * length, index the strokes, then write the part with one of three writers. Before a middle part
 * is written, AddPoints appends bridging strokes for segments that jump over whole bands. A Fail
 * raised inside a writer or AddPoints becomes a message and the division goes on; a Fail raised
 * anywhere else ends Split, and its number becomes passedError.
 */
#include "tests/segment/LiteralSplit.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vantrel::literal {
namespace {

// Error number and description carried by a throw, caught either into a message or into
// passedError.
struct Fail {
    int32_t number;
    std::string description;
};
[[noreturn]] void Throw(int32_t number, const char* description) { throw Fail{number, description}; }

// Narrows each 64-bit intermediate and throws error 6 when it does not fit, so every product and
// sum of a band border is checked on its own.
int32_t Fit(int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) Throw(6, "Overflow");
    return static_cast<int32_t>(v);
}

// Rounds in the default mode, where ties go to the even neighbour (500.5 gives 500, 501.5 gives
// 502), then throws error 6 outside 32 bits; the negated test also rejects NaN.
int32_t ToLong(double v) {
    double r = std::nearbyint(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) Throw(6, "Overflow");
    return static_cast<int32_t>(r);
}

// A coordinate text read as a number.
double Num(const std::string& text) {
    // An empty text is error 13, and a value beyond any double, such as a 400-digit Y, makes
    // strtod set ERANGE and gives error 6.
    if (text.empty()) Throw(13, "Type mismatch");
    errno = 0;
    double d = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) Throw(6, "Overflow");
    return d;
}

// Prints the floor with no fraction or exponent; the buffer holds the integer digits of the
// largest double.
std::string Plain(double v) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", std::floor(v));
    return text;
}

// partX and partY are per-part copies of the points that bridging extends past lastPointIndex, and
// strokeBounds[1..strokeBoundCount] holds start and end indices in pairs, with slot 0 left as a
// placeholder.
struct State {
    Points plt;
    int32_t partCount = 0, high = 0, low = 0, segmentLength = 0, checkedPartCount = 0;
    int32_t printSegments = 0, lastPointIndex = 0, strokeBoundCount = 0;
    double validPartCount = 0;
    std::vector<int32_t> strokeBounds;
    std::vector<std::string> partX, partY;
    std::string separator, laterSeparator;
    int32_t maxBridgePoints = 0;
    Outcome out;

    void Show(const std::string& text) { out.messages.push_back(text); }

    // Border k is low + k * segmentLength, with each step narrowed; with low 0 and length 167,
    // Border(2) is 334.
    int32_t Border(int64_t k) const { return Fit(low + int64_t{Fit(int64_t{Fit(k)} * segmentLength)}); }

    // Prints extent / parts to 15 significant digits, swaps '.' for the current separator and
    // reads the text back with strtod, which stops at ',', so for 1003 / 2 = 501.5 the result is
    // 502 under "." but 501 under ",". Equal length and extent, or a length above the extent (a
    // negative extent), show a message and give zero valid parts.
    void CheckSegmentParams() {
        int32_t extent = Fit(int64_t{high} - low);
        char text[64];
        std::snprintf(text, sizeof text, "%.15G", static_cast<double>(extent) / partCount);
        std::string shown;
        for (char c : std::string(text)) shown += c == '.' ? separator : std::string(1, c);
        // The swap comes after formatting, so only the first part uses the job's separator and
        // every later part uses the later one.
        if (!laterSeparator.empty()) separator = laterSeparator;
        segmentLength = ToLong(std::strtod(shown.c_str(), nullptr));
        if (segmentLength == 0) {
            Show("分段长度为0，将不进行分段处理");
            validPartCount = 0;
        } else if (segmentLength > extent) {
            Show("输入的分段长度大于最大值，将不进行分段处理");
            validPartCount = 0;
        } else if (segmentLength < extent) {
            validPartCount = partCount;
        } else {
            Show("请重新输入分段值");
            validPartCount = 0;
        }
    }

    // A pen-down after a pen-up starts a stroke at the pen-up point, or at the pen-down point when
    // the two texts are equal, and a pen-up after a pen-down ends it at the last pen-down point.
    // For "PU5,5;PD10,10,20,20;" the points are 1 up, 2 and 3 down, then the appended 4 up, giving
    // bounds {0, 1, 3}.
    void IndexStrokes() {
        lastPointIndex = static_cast<int32_t>(plt.pen.size()) - 1;
        strokeBounds.assign(1, 0);
        strokeBoundCount = 0;
        auto append = [&](int32_t index) {
            ++strokeBoundCount;
            strokeBounds.resize(strokeBoundCount + 1);
            strokeBounds[strokeBoundCount] = index;
        };
        for (int32_t a = 1; a <= lastPointIndex; ++a) {
            if (plt.pen[a] == "D" && plt.pen[a - 1] == "U") {
                bool differs = plt.x[a - 1] != plt.x[a] || plt.y[a - 1] != plt.y[a];
                append(differs ? a - 1 : a);
            }
            if (plt.pen[a] == "U" && plt.pen[a - 1] == "D") append(a - 1);
        }
        // An odd count leaves the last start without an end; writers use only count / 2 pairs.
        if (strokeBoundCount % 2 == 1) Show("PLT文件有误，请检查文件最后坐标是否是PU动作");
    }

    // --- writers ---------------------------------------------------------
    struct Writer {
        // The first part uses only hi, the last only lo, and middle parts use both and add blank
        // lines after edge points.
        State& st;
        std::string& file;
        int32_t lo;  // used when hasLo
        int32_t hi;  // used when hasHi
        bool hasLo, hasHi, lineEnds;

        double X(int32_t i) { return Num(st.partX.at(i)); }
        double Y(int32_t i) { return Num(st.partY.at(i)); }
        // Both tests are strict, so a point lying on an edge counts as inside the bands on each
        // side.
        bool Below(double y) const { return hasLo && y < lo; }
        bool Above(double y) const { return hasHi && y > hi; }
        bool Inside(double y) const { return !Below(y) && !Above(y); }

        void Vertex(const char* cmd, int32_t i) {
            std::string text = std::string(cmd) + Plain(X(i)) + "," + Plain(Y(i)) + ";";
            file += text;
        }
        // Emits the point where p→q meets y = b, by linear interpolation: from (0,0) to (10,20)
        // with b = 10 this gives x = 0 - (-10 * -10) / -20 = 5.
        void Pair(const char* c1, const char* c2, int32_t p, int32_t q, int32_t b) {
            double xp = X(p), xq = X(q), yp = Y(p), yq = Y(q);
            int32_t xc = ToLong(xp - ((yp - b) * (xp - xq)) / (yp - yq));
            std::string end = lineEnds ? "\r\n\r\n" : "";
            file += std::string(c1) + std::to_string(xc) + "," + std::to_string(b) + ";" + end;
            file += std::string(c2) + std::to_string(xc) + "," + std::to_string(b) + ";" + end;
        }
        // An inside point is drawn pen-down, with a pen-up/pen-down pair at the edge when the
        // point before lies outside and a pen-down/pen-up pair when the point after does. A
        // segment with both ends outside adds nothing here.
        void Walk() {
            for (int32_t k = 1; k <= st.strokeBoundCount / 2; ++k) {
                int32_t s = st.strokeBounds.at(2 * k - 1), e = st.strokeBounds.at(2 * k);
                if (Inside(Y(s))) Vertex("PU", s);
                for (int32_t j = s; j <= e; ++j) {
                    if (!Inside(Y(j))) continue;
                    if (j - 1 >= s && Below(Y(j - 1))) Pair("PU", "PD", j - 1, j, lo);
                    if (j - 1 >= s && Above(Y(j - 1))) Pair("PU", "PD", j - 1, j, hi);
                    Vertex("PD", j);
                    if (j + 1 <= e && Below(Y(j + 1))) Pair("PD", "PU", j, j + 1, lo);
                    if (j + 1 <= e && Above(Y(j + 1))) Pair("PD", "PU", j, j + 1, hi);
                }
            }
        }
    };

    // A Fail anywhere in the walk, including an edge that overflows, becomes one message naming
    // the writer, and the file keeps whatever text was appended before it.
    void RunWriter(const char* name, std::string& file, int kind) {
        try {
            Writer w{*this, file, 0, 0, false, false, false};
            if (kind == 1) {
                w.hi = Fit(int64_t{low} + segmentLength);
                w.hasHi = true;
            } else if (kind == 2) {
                w.lo = Fit(low + int64_t{Fit(int64_t{Fit(int64_t{printSegments} - 1)} * segmentLength)});
                w.hasLo = true;
            } else {
                w.lo = Fit(low + int64_t{Fit(int64_t{Fit(int64_t{printSegments} - 1)} * segmentLength)});
                w.hi = Fit(low + int64_t{Fit(int64_t{printSegments} * segmentLength)});
                w.hasLo = w.hasHi = w.lineEnds = true;
            }
            w.Walk();
        } catch (const Fail& f) {
            Show("Error " + std::to_string(f.number) + " (" + f.description + ") in procedure " + name +
                 " of Form frmMain");
        }
    }

    // --- bridging --------------------------------------------------------
    int32_t added = 0;

    double PX(int32_t i) { return Num(partX.at(i)); }
    double PY(int32_t i) { return Num(partY.at(i)); }
    // Zero-based band holding y: with low 0 and length 167, y 500 gives floor(2.99) = 2.
    double FarBand(double y) const { return std::floor((y - low) / segmentLength); }
    int32_t CrossX(int32_t p, int32_t b) {
        double xp = PX(p), xq = PX(p + 1), yp = PY(p), yq = PY(p + 1);
        return ToLong(xp - ((yp - b) * (xp - xq)) / (yp - yq));
    }
    // Appends after the plot's own points and any earlier bridging points, growing partX and partY
    // only; plt stays as read.
    void AppendPoint(int32_t x, int32_t y) {
        int32_t index = Fit(int64_t{lastPointIndex} + added + 1);
        partX.resize(index + 1);
        partX[index] = std::to_string(x);
        partY.resize(index + 1);
        partY[index] = std::to_string(y);
        ++added;
    }
    void AppendBound(int32_t index) {
        ++strokeBoundCount;
        strokeBounds.resize(strokeBoundCount + 1);
        strokeBounds[strokeBoundCount] = index;
    }
    // Band q lies between Border(q - 1) and Border(q). Adds the crossings at both borders, each
    // twice, and records the second and third as a stroke running across band q. Throws error 7
    // when four more points would pass maxBridgePoints.
    void Group(int64_t q, int32_t p) {
        if (int64_t{added} + 4 > maxBridgePoints) Throw(7, "Out of memory");
        int32_t b0 = Border(q - 1);
        int32_t x1 = CrossX(p, b0);
        AppendPoint(x1, b0);
        AppendPoint(x1, b0);
        int32_t b1 = Border(q);
        int32_t x3 = CrossX(p, b1);
        AppendPoint(x3, b1);
        AppendPoint(x3, b1);
        AppendBound(lastPointIndex + added - 2);
        AppendBound(lastPointIndex + added - 1);
    }
    // m is the zero-based band of the far end, so the groups stop at m, the last band wholly
    // crossed; from 2 with the far end in band index 2 gives group 2 only.
    void Up(int64_t from, double m, int32_t p) {
        for (int64_t q = from; q <= m; ++q) Group(q, p);
    }
    // Stops at m + 2, since the far end lies in one-based band m + 1.
    void Down(int64_t from, double m, int32_t p) {
        for (int64_t q = from; q >= m + 2; --q) Group(q, p);
    }
    // Visits each segment start p with s ≤ p < e within each stroke pair.
    template <class Visit>
    void EachSegment(Visit visit) {
        int32_t strokes = strokeBoundCount / 2;
        for (int32_t t = 1; t <= strokes; ++t) {
            int32_t s = strokeBounds.at(2 * t - 1), e = strokeBounds.at(2 * t);
            for (int32_t p = s; p <= e; ++p) {
                if (p < e) visit(p);
            }
        }
    }
    // Runs three passes in order: segments starting in band 1 and rising past Border(2), segments
    // starting above Border(n2) and falling below Border(n2 - 1), and then, for each band j from
    // 2, segments starting in band j whose far end leaves by more than one band. A Fail keeps the
    // points already added.
    void AddPoints() {
        added = 0;
        try {
            int32_t n2 = checkedPartCount, n3 = partCount;
            EachSegment([&](int32_t p) {
                if (PY(p) <= Border(1)) {
                    double far = PY(p + 1);
                    if (far > Border(2)) Up(2, FarBand(far), p);
                }
            });
            EachSegment([&](int32_t p) {
                if (PY(p) > Border(n2)) {
                    double far = PY(p + 1);
                    if (far < Border(int64_t{n2} - 1)) Down(n2, FarBand(far), p);
                }
            });
            for (int64_t j = 2; j <= n3; ++j) {
                EachSegment([&](int32_t p) {
                    double y = PY(p);
                    int32_t lo = Border(j - 1), hi = Border(j);
                    if (lo <= y && y <= hi) {
                        double far = PY(p + 1);
                        double m = FarBand(far);
                        if (far < Border(j - 2)) Down(j - 1, m, p);
                        if (far > Border(j + 1)) Up(j + 1, m, p);
                    }
                });
            }
        } catch (const Fail& f) {
            Show("Error " + std::to_string(f.number) + " (" + f.description +
                 ") in procedure AddPoints of Form frmMain");
        }
    }

    // The band length is rechecked for every part, so its messages repeat once per part. With no
    // valid part the file is not touched. Otherwise the points are copied again, which drops the
    // previous part's bridging points.
    void PrintPart() {
        CheckSegmentParams();
        if (validPartCount == 0) {
            partX.assign(1, "0");
            partY.assign(1, "0");
            return;
        }
        IndexStrokes();
        partX = plt.x;
        partY = plt.y;
        checkedPartCount = static_cast<int32_t>(validPartCount);
        // operator[] creates the entry before writing, so a part that fails still exists, and
        // files beyond partCount from the job stay as they were.
        std::string& file = out.files["f" + std::to_string(printSegments) + ".plt"];
        file.clear();
        if (printSegments == 1) {
            RunWriter("PrintFirstPart", file, 1);
        } else if (printSegments == partCount) {
            RunWriter("PrintSecondPart", file, 2);
        } else {
            AddPoints();
            RunWriter("Command1_Click", file, 3);
        }
    }
};

// Strips leading zeros; empty or all-zero digits give "0", which never gets a sign.
std::string ValueText(const std::string& digits, bool negative) {
    size_t at = digits.find_first_not_of('0');
    std::string text = at == std::string::npos ? "0" : digits.substr(at);
    return negative && text != "0" ? "-" + text : text;
}

}  // namespace

// Splits on ';' and ignores CR and LF; commands longer than three characters that start with PD
// are pen-down, and PU or PA are pen-up, while commands such as "IN;" or "PU;" add no point. Index
// 0 holds a placeholder (0, 0) with an empty pen.
Points Read(const std::string& plot) {
    Points pts;
    pts.x = {"0"};
    pts.y = {"0"};
    pts.pen = {""};
    int32_t j = 0, k = 0;
    std::string command;
    for (char ch : plot) {
        if (ch == '\r' || ch == '\n') continue;
        command += ch;
        if (ch != ';') continue;
        const size_t length = command.size();
        std::string pen;
        if (length > 3 && command[0] == 'P') {
            if (command[1] == 'D') pen = "D";
            if (command[1] == 'U' || command[1] == 'A') pen = "U";
        }
        if (!pen.empty()) {
            bool xFlag = true, negative = false;
            std::string xd, yd;
            // Both kinds of value cut and grow the pen array to their index.
            auto store = [&](int32_t& count, std::vector<std::string>& values, std::string& digits) {
                ++count;
                values.resize(count + 1);
                pts.pen.resize(count + 1);
                pts.pen[count] = pen;
                values[count] = ValueText(digits, negative);
                digits.clear();
                negative = false;
            };
            auto storeX = [&] { store(j, pts.x, xd); };
            auto storeY = [&] { store(k, pts.y, yd); };
            // Digits go to X or Y by the flag, a '-' anywhere marks the value negative, and a
            // comma or space stores the value and switches sides; the closing ';' stores the Y, so
            // "PD10,10,20,20;" stores 10, 10, 20, 20.
            for (size_t m = 3; m <= length; ++m) {
                char c = command[m - 1];
                if (c >= '0' && c <= '9') (xFlag ? xd : yd) += c;
                else if (c == '-') negative = true;
                if (c == ',' || c == ' ') {
                    if (xFlag) storeX();
                    else storeY();
                    xFlag = !xFlag;
                }
                if (m == length) storeY();
            }
        }
        command.clear();
    }
    // Sizes all three arrays by the X count and appends a pen-up at (0, 0), which ends a last
    // stroke left down.
    pts.x.resize(j + 2);
    pts.y.resize(j + 2);
    pts.pen.resize(j + 2);
    pts.x[j + 1] = "0";
    pts.y[j + 1] = "0";
    pts.pen[j + 1] = "U";
    return pts;
}

// A missing plot passes error 53 before reading, and a missing frame passes -1 after the points
// are read, both leaving the files untouched. Any other Fail ends the loop, and the parts already
// written stay; topMm 1e10 gives 4e11 units and error 6.
Outcome Split(const Job& job) {
    State st;
    st.out.files = job.files;
    st.partCount = job.partCount;
    st.separator = job.decimalSeparator;
    st.laterSeparator = job.laterDecimalSeparator;
    st.maxBridgePoints = job.maxBridgePoints;
    if (!job.plot) {
        st.out.passedError = 53;
        return st.out;
    }
    st.plt = Read(*job.plot);
    if (job.frameMissing) {
        st.out.passedError = -1;
        return st.out;
    }
    try {
        st.high = ToLong(job.topMm * 40);
        st.low = ToLong(job.bottomMm * 40);
        // The 64-bit counter cannot overflow when partCount is INT32_MAX.
        for (int64_t b = 1; b <= job.partCount; ++b) {
            st.printSegments = static_cast<int32_t>(b);
            st.PrintPart();
        }
    } catch (const Fail& f) {
        st.out.passedError = f.number;
    }
    return st.out;
}

}  // namespace vantrel::literal
