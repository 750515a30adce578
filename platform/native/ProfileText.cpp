#include "platform/native/ProfileText.h"

#include <cstring>
#include <vector>

namespace vantrel::profile {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// One line of the file: [begin, end) is its content without the line break;
// next is where the following line starts.
struct Line {
    size_t begin, end, next;
};

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t next = nl == std::string::npos ? text.size() : nl + 1;
        size_t end = nl == std::string::npos ? text.size() : nl;
        if (end > pos && text[end - 1] == '\r') --end;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

// What a line means to the reader.
struct Parsed {
    enum Kind { Blank, Section, Key } kind;
    std::string name;                  // section or key name, trimmed
    std::optional<std::string> value;  // key value, trimmed; none without '='
};

Parsed Parse(const std::string& raw) {
    std::string line = Trim(raw);
    if (line.empty()) return {Parsed::Blank, {}, {}};
    if (line[0] == '[') {
        size_t close = line.rfind(']');
        if (close != std::string::npos && close > 0)
            return {Parsed::Section, Trim(line.substr(1, close - 1)), {}};
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) return {Parsed::Key, line, std::nullopt};
    return {Parsed::Key, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

// Where a key lives in the text, or where its section does.
struct Place {
    bool sectionFound = false;
    bool keyFound = false;
    size_t keyLine = 0;          // index of the key's line
    // Last non-blank line of the section (its header at least); none for the
    // empty-named section before the first header while it holds no line.
    std::optional<size_t> lastContentLine;
    std::optional<std::string> value;
};

Place Locate(const std::vector<Line>& lines, const std::string& text, const std::string& section,
             const std::string& key) {
    Place place;
    const std::string wantSection = Trim(section), wantKey = Trim(key);
    // Lines before the first header belong to the section with the empty name.
    bool inside = wantSection.empty();
    bool seenMatch = inside;
    place.sectionFound = inside;
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed p = Parse(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
        if (p.kind == Parsed::Section) {
            if (inside) break;  // only the first section of a name counts
            if (!seenMatch && SameName(p.name, wantSection)) {
                inside = seenMatch = place.sectionFound = true;
                place.lastContentLine = i;
            }
            continue;
        }
        if (!inside) continue;
        if (p.kind == Parsed::Blank) continue;
        place.lastContentLine = i;
        if (!place.keyFound && SameName(p.name, wantKey)) {
            place.keyFound = true;
            place.keyLine = i;
            place.value = p.value;
        }
    }
    return place;
}

}  // namespace

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::optional<std::string> FindValue(const std::string& text, const std::string& section,
                                     const std::string& key) {
    auto lines = SplitLines(text);
    Place place = Locate(lines, text, section, key);
    if (!place.keyFound) return std::nullopt;
    return place.value;
}

uint32_t CopyValue(const std::string& value, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    const char* start = value.c_str();
    size_t length = value.size();
    bool quoted = false;
    if (length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0]) {
        quoted = true;
        ++start;
        --length;  // the text after the opening quote, closing quote included
    }
    size_t copied = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, start, copied);
    buffer[copied] = '\0';
    // The kernel drops the last copied character as the closing quote
    // whenever the buffer could hold the whole rest of the value, so a value
    // that exactly fills the buffer loses one real character. Kept as is:
    // programs compare what they read with what Windows gives.
    if (quoted && size >= length && copied > 0) buffer[--copied] = '\0';
    return static_cast<uint32_t>(copied);
}

std::string DefaultValue(const char* defaultValue) {
    std::string d = defaultValue ? defaultValue : "";
    while (!d.empty() && d.back() == ' ') d.pop_back();
    return d;
}

uint32_t IntegerValue(const std::string& value) {
    size_t i = 0, n = value.size();
    while (i < n && static_cast<unsigned char>(value[i]) <= ' ') ++i;
    bool minus = false;
    if (i < n && (value[i] == '+' || value[i] == '-')) minus = value[i++] == '-';
    uint32_t base = 10;
    if (n - i >= 2 && value[i] == '0') {
        char p = value[i + 1];
        if (p == 'x') base = 16;
        else if (p == 'o') base = 8;
        else if (p == 'b') base = 2;
        if (base != 10) i += 2;
    }
    uint32_t total = 0;
    for (; i < n; ++i) {
        char c = value[i];
        int digit = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'z') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'Z') ? c - 'A' + 10
                                             : -1;
        if (digit < 0 || static_cast<uint32_t>(digit) >= base) break;
        total = total * base + static_cast<uint32_t>(digit);
    }
    return minus ? 0u - total : total;
}

std::string WriteValue(const std::string& text, const std::string& section,
                       const std::string& key, const std::string& value) {
    size_t vb = 0;
    while (vb < value.size() && IsBlank(value[vb])) ++vb;
    const std::string newValue = value.substr(vb);
    const std::string sectionName = Trim(section), keyName = Trim(key);

    auto lines = SplitLines(text);
    Place place = Locate(lines, text, sectionName, keyName);
    std::string out = text;

    if (place.keyFound) {
        const Line& line = lines[place.keyLine];
        if (place.value && *place.value == newValue) return text;
        // Keep the key as the file spells it (and whatever precedes '=').
        std::string raw = text.substr(line.begin, line.end - line.begin);
        size_t eq = raw.find('=');
        std::string head = eq == std::string::npos ? Trim(raw) : raw.substr(0, eq);
        std::string replacement = head + "=" + newValue;
        size_t eolEnd = line.next;
        if (line.next == line.end) replacement += "\r\n";  // last line without a break
        else replacement += text.substr(line.end, line.next - line.end);
        return out.replace(line.begin, eolEnd - line.begin, replacement);
    }

    const std::string keyLine = keyName + "=" + newValue + "\r\n";
    if (place.sectionFound) {
        // The empty-named section without lines yet: the key goes on top.
        if (!place.lastContentLine) return keyLine + out;
        const Line& after = lines[*place.lastContentLine];
        if (after.next == after.end) return out + "\r\n" + keyLine;
        return out.insert(after.next, keyLine);
    }
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out + "[" + sectionName + "]\r\n" + keyLine;
}

}  // namespace vantrel::profile
