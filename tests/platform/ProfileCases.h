// One table of profile-file cases with the results kernel32 gives, run by the
// native tests against NativePlatform and by tools/profile-check against the
// real functions under Wine. Plain data plus a small runner, so that both
// sides check exactly the same expectations.
//
// Texts may hold "{N*c}": N copies of the character c (long values).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vantrel::profilecases {

// Picks which of the three profile functions RunCase calls and which fields of a case it checks;
// fields that the chosen op does not use are left as 0 or nullptr in the table.
enum class Op { GetString, GetInt, Write };

// One row of the table, built by aggregate initialisation. The two trailing flags default to
// false, so most rows omit them and only the failing write rows spell them out.
struct ProfileCase {
    const char* name;
    // Passed through Expand before Prepare. An empty string still yields an existing file with no
    // bytes, because Prepare gets a non-null pointer, while nullptr makes Prepare remove the file.
    const char* initial;  // the file before the call; nullptr: no file
    Op op;
    const char* section;
    const char* key;
    // A nullptr here reaches the call as a null pointer, as in the "null default" row; otherwise
    // the text is expanded first.
    const char* value;   // GetString: the default; Write: the value
    int32_t intDefault;  // GetInt
    uint32_t size;       // GetString: the buffer size
    // Compared with the call's result as unsigned. Negative int results are stored through
    // static_cast<uint32_t>, so -3 is kept as 4294967293, and RunCase casts both sides back to
    // int32_t when it reports a mismatch.
    uint32_t result;     // the function's result (Write: 1 or 0)
    const char* text;    // GetString: the buffer after the call
    // Expanded and compared with the whole file read back after a write. A nullptr means the file
    // must not exist once the call returns.
    const char* after;   // Write: the file after the call; nullptr: no file
    // Makes RunCase put the case file one folder deeper, under "missing-folder". The one row that
    // sets it also has a null initial, so nothing is prepared there.
    bool folderMissing = false;
    // The file carries the read-only attribute. Wine running as root cannot
    // enforce it, so the Windows side skips such a case when it finds the
    // file writable all the same.
    bool readOnly = false;
};

// Leaves room for the 10000-character values below plus their NUL.
constexpr uint32_t kBig = 20000;  // a buffer that holds every value below

// clang-format off
inline const ProfileCase kProfileCases[] = {
    // --- Reading: what is missing gives the default -------------------------
    {"missing file", nullptr, Op::GetString, "S", "k", "dflt", 0, 100, 4, "dflt", nullptr},
    {"missing section", "[T]\r\nk=1\r\n", Op::GetString, "S", "k", "dflt", 0, 100, 4, "dflt", nullptr},
    {"missing key", "[S]\r\nj=1\r\n", Op::GetString, "S", "k", "dflt", 0, 100, 4, "dflt", nullptr},
    {"null default", "[S]\r\nj=1\r\n", Op::GetString, "S", "k", nullptr, 0, 100, 0, "", nullptr},
    {"default loses trailing blanks", nullptr, Op::GetString, "S", "k", "dflt  ", 0, 100, 4, "dflt", nullptr},
    {"default loses its quotes", nullptr, Op::GetString, "S", "k", "\"qd\"", 0, 100, 2, "qd", nullptr},
    {"empty value", "[S]\r\nk=\r\n", Op::GetString, "S", "k", "dflt", 0, 100, 0, "", nullptr},
    {"blank value", "[S]\r\nk=   \r\n", Op::GetString, "S", "k", "dflt", 0, 100, 0, "", nullptr},
    {"key without equals sign reads as missing", "[S]\r\nk\r\n", Op::GetString, "S", "k", "dflt", 0, 100, 4, "dflt", nullptr},

    // --- Blanks, letter case, quotes ----------------------------------------
    {"blanks around key and value", "[S]\r\n  key1  =  value one  \r\n", Op::GetString, "S", "key1", "d", 0, 100, 9, "value one", nullptr},
    {"tabs around key and value", "[S]\r\n\tkey1\t=\tv1\t\r\n", Op::GetString, "S", "key1", "d", 0, 100, 2, "v1", nullptr},
    {"blanks around the asked names", "[S]\r\nkey1=v\r\n", Op::GetString, " S ", " key1 ", "d", 0, 100, 1, "v", nullptr},
    {"blanks inside the brackets", "[  In Side  ]\r\nk=4\r\n", Op::GetString, "In Side", "k", "d", 0, 100, 1, "4", nullptr},
    {"indented section header", "  [Ind]\r\nk=8\r\n", Op::GetString, "Ind", "k", "d", 0, 100, 1, "8", nullptr},
    {"section and key in other letter case", "[Sec]\r\nKey1=v\r\n", Op::GetString, "sEC", "kEY1", "d", 0, 100, 1, "v", nullptr},
    {"double quotes removed", "[S]\r\nk=\"quoted\"\r\n", Op::GetString, "S", "k", "d", 0, 100, 6, "quoted", nullptr},
    {"single quotes removed", "[S]\r\nk='single'\r\n", Op::GetString, "S", "k", "d", 0, 100, 6, "single", nullptr},
    {"quotes inside a quoted value kept", "[S]\r\nk=\"a\"b\"\r\n", Op::GetString, "S", "k", "d", 0, 100, 3, "a\"b", nullptr},
    {"unbalanced quote kept", "[S]\r\nk=\"open\r\n", Op::GetString, "S", "k", "d", 0, 100, 5, "\"open", nullptr},
    {"mixed quotes kept", "[S]\r\nk=\"mixed'\r\n", Op::GetString, "S", "k", "d", 0, 100, 7, "\"mixed'", nullptr},
    {"a lone quote kept", "[S]\r\nk=\"\r\n", Op::GetString, "S", "k", "d", 0, 100, 1, "\"", nullptr},
    {"blanks inside quotes kept", "[S]\r\nk=\" v \"\r\n", Op::GetString, "S", "k", "d", 0, 100, 3, " v ", nullptr},
    {"semicolon in a value is not a comment", "[S]\r\nk=a ; b\r\n", Op::GetString, "S", "k", "d", 0, 100, 5, "a ; b", nullptr},

    // --- Buffer limits --------------------------------------------------------
    {"value cut to size minus one", "[S]\r\nk=value\r\n", Op::GetString, "S", "k", "d", 0, 5, 4, "valu", nullptr},
    {"buffer of one holds only the NUL", "[S]\r\nk=value\r\n", Op::GetString, "S", "k", "d", 0, 1, 0, "", nullptr},
    {"default cut to size minus one", nullptr, Op::GetString, "S", "k", "default", 0, 4, 3, "def", nullptr},
    {"value longer than 143 characters", "[S]\r\nk={200*a}\r\n", Op::GetString, "S", "k", "d", 0, 144, 143, "{143*a}", nullptr},
    {"value of exactly 143 characters", "[S]\r\nk={143*b}\r\n", Op::GetString, "S", "k", "d", 0, 144, 143, "{143*b}", nullptr},
    {"quoted value cut short keeps its opening text", "[S]\r\nk=\"quoted\"\r\n", Op::GetString, "S", "k", "d", 0, 6, 5, "quote", nullptr},
    // The kernel takes the last character for the closing quote when the
    // buffer is exactly as long as the value after its opening quote.
    {"quoted value exactly filling the buffer", "[S]\r\nk=\"quoted\"\r\n", Op::GetString, "S", "k", "d", 0, 7, 5, "quote", nullptr},
    {"value of 10000 characters", "[S]\r\nk=A{9998*x}Z\r\n", Op::GetString, "S", "k", "d", 0, kBig, 10000, "A{9998*x}Z", nullptr},
    {"value of 10000 characters into 144", "[S]\r\nk=A{9998*x}Z\r\n", Op::GetString, "S", "k", "d", 0, 144, 143, "A{142*x}", nullptr},

    // --- Odd files --------------------------------------------------------------
    {"garbage lines around a key", "garbage top\r\n[S]\r\nno equals here\r\n;comment\r\n]]]\r\nk=v\r\n== =\r\n", Op::GetString, "S", "k", "d", 0, 100, 1, "v", nullptr},
    {"a broken header belongs to the section before", "[S]\r\n[Open\r\nk=6\r\n", Op::GetString, "S", "k", "d", 0, 100, 1, "6", nullptr},
    {"a header runs to its last bracket", "[Br]oken]\r\nk=5\r\n", Op::GetString, "Br]oken", "k", "d", 0, 100, 1, "5", nullptr},
    {"text after a header's bracket ignored", "[S]after\r\nk=3\r\n", Op::GetString, "S", "k", "d", 0, 100, 1, "3", nullptr},
    {"a commented key is a key", "[S]\r\n;k=1\r\n", Op::GetString, "S", ";k", "d", 0, 100, 1, "1", nullptr},
    {"only the first section of a name counts", "[S]\r\nj=1\r\n[T]\r\n[S]\r\nk=2\r\n", Op::GetString, "S", "k", "d", 0, 100, 1, "d", nullptr},
    {"the first of two equal keys counts", "[S]\r\nk=first\r\nK=second\r\n", Op::GetString, "S", "k", "d", 0, 100, 5, "first", nullptr},
    {"lines before any header form the empty section", "top=1\r\n[S]\r\n", Op::GetString, "", "top", "d", 0, 100, 1, "1", nullptr},
    {"LF line ends", "[S]\nj=1\nk=v\n", Op::GetString, "S", "k", "d", 0, 100, 1, "v", nullptr},
    {"last line without a line end", "[S]\r\nk=end", Op::GetString, "S", "k", "d", 0, 100, 3, "end", nullptr},

    // --- The integer rule -------------------------------------------------------
    {"int: plain", "[S]\r\nk=42\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 42, nullptr, nullptr},
    {"int: missing key gives the default", "[S]\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 7, nullptr, nullptr},
    {"int: missing file gives the default", nullptr, Op::GetInt, "S", "k", nullptr, -3, 0, static_cast<uint32_t>(-3), nullptr, nullptr},
    {"int: empty value gives the default", "[S]\r\nk=\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 7, nullptr, nullptr},
    {"int: negative with trailing letters", "[S]\r\nk=  -12abc\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, static_cast<uint32_t>(-12), nullptr, nullptr},
    {"int: plus sign", "[S]\r\nk=+7\r\n", Op::GetInt, "S", "k", nullptr, 0, 0, 7, nullptr, nullptr},
    {"int: letters only read as 0", "[S]\r\nk=abc\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 0, nullptr, nullptr},
    {"int: blank after the sign stops", "[S]\r\nk=- 5\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 0, nullptr, nullptr},
    {"int: digits up to a blank", "[S]\r\nk=12 34\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 12, nullptr, nullptr},
    {"int: quoted", "[S]\r\nk=\"42\"\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 42, nullptr, nullptr},
    {"int: blanks inside quotes", "[S]\r\nk=\" 9\"\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 9, nullptr, nullptr},
    {"int: hexadecimal", "[S]\r\nk=0x1F\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 31, nullptr, nullptr},
    {"int: negative hexadecimal", "[S]\r\nk=-0x10\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, static_cast<uint32_t>(-16), nullptr, nullptr},
    {"int: capital X is no prefix", "[S]\r\nk=0X10\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 0, nullptr, nullptr},
    {"int: binary", "[S]\r\nk=0b101\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 5, nullptr, nullptr},
    {"int: octal", "[S]\r\nk=0o17\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 15, nullptr, nullptr},
    {"int: leading zeros are decimal", "[S]\r\nk=017\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 17, nullptr, nullptr},
    {"int: 2^32-1 wraps to -1", "[S]\r\nk=4294967295\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 4294967295u, nullptr, nullptr},
    {"int: larger numbers wrap", "[S]\r\nk=99999999999\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 1215752191u, nullptr, nullptr},
    {"int: only the first 29 characters count", "[S]\r\nk={28*0}12\r\n", Op::GetInt, "S", "k", nullptr, 7, 0, 1, nullptr, nullptr},

    // --- Writing ----------------------------------------------------------------
    {"write creates the file", nullptr, Op::Write, "S", "k", "v", 0, 0, 1, nullptr, "[S]\r\nk=v\r\n"},
    {"write into a missing folder fails", nullptr, Op::Write, "S", "k", "v", 0, 0, 0, nullptr, nullptr, true},
    {"write to a read-only file fails", "[S]\r\nk=1\r\n", Op::Write, "S", "k", "2", 0, 0, 0, nullptr, "[S]\r\nk=1\r\n", false, true},
    {"write into an empty file", "", Op::Write, "S", "k", "v", 0, 0, 1, nullptr, "[S]\r\nk=v\r\n"},
    {"write creates the section at the end", "[A]\r\nx=1\r\n", Op::Write, "B", "k", "v", 0, 0, 1, nullptr, "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
    {"write creates the key at the end of its section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", Op::Write, "a", "k", "v", 0, 0, 1, nullptr, "[A]\r\nx=1\r\nk=v\r\n[B]\r\ny=2\r\n"},
    {"write replaces a value and keeps the key's spelling", "[S]\r\nK=1\r\nj=2\r\n", Op::Write, "s", "k", "22", 0, 0, 1, nullptr, "[S]\r\nK=22\r\nj=2\r\n"},
    {"write of the same value", "[S]\r\nk=1\r\n", Op::Write, "S", "k", "1", 0, 0, 1, nullptr, "[S]\r\nk=1\r\n"},
    {"write an empty value", "[S]\r\nk=1\r\n", Op::Write, "S", "k", "", 0, 0, 1, nullptr, "[S]\r\nk=\r\n"},
    {"write drops the value's leading blanks", "[S]\r\nk=1\r\n", Op::Write, "S", "k", "  v", 0, 0, 1, nullptr, "[S]\r\nk=v\r\n"},
    {"write after a last line without a line end", "[S]\r\nk=1", Op::Write, "S", "j", "3", 0, 0, 1, nullptr, "[S]\r\nk=1\r\nj=3\r\n"},
    {"write replaces a last line without a line end", "[S]\r\nk=1", Op::Write, "S", "k", "3", 0, 0, 1, nullptr, "[S]\r\nk=3\r\n"},
    {"write keeps garbage lines", "junk top\r\n[S]\r\nno equals here\r\n;comment\r\nk=1\r\n[T]\r\nj=1\r\n", Op::Write, "S", "k", "2", 0, 0, 1, nullptr,
     "junk top\r\n[S]\r\nno equals here\r\n;comment\r\nk=2\r\n[T]\r\nj=1\r\n"},
    {"write a new section after garbage", "junk\r\n", Op::Write, "S", "k", "2", 0, 0, 1, nullptr, "junk\r\n[S]\r\nk=2\r\n"},
    {"write a value of 10000 characters", "[S]\r\nk=1\r\n", Op::Write, "S", "big", "A{9998*x}Z", 0, 0, 1, nullptr, "[S]\r\nk=1\r\nbig=A{9998*x}Z\r\n"},
};
// clang-format on

// Expands "{N*c}" into N copies of c.
inline std::string Expand(const char* text) {
    // Builds the result by copying plain characters one at a time and writing each marker as a run
    // of its repeated character.
    std::string out;
    // A null text gives an empty string, so optional fields such as value or after can be passed
    // straight in.
    if (!text) return out;
    for (const char* p = text; *p;) {
        const char* star = nullptr;
        // Only '{' followed by a later '*', one character, and then '}' counts as a marker.
        // star[1] is tested before star[2] so the scan never reads past the terminator. Any other
        // '{' is copied as it stands.
        if (*p == '{' && (star = std::strchr(p, '*')) && star[1] && star[2] == '}') {
            // strtoul reads the digits after '{' and stops at the '*'. For "{143*a}" that gives
            // 143, so 143 copies of 'a' are appended.
            out.append(static_cast<size_t>(std::strtoul(p + 1, nullptr, 10)), star[1]);
            // Steps over the '*', the repeated character and the closing '}'.
            p = star + 3;
        } else {
            // Copies a plain character unchanged.
            out += *p++;
        }
    }
    return out;
}

// What a side must offer to run the table. Paths are Windows paths.
// files:
//   void Prepare(path, const std::string* content, bool readOnly) - makes the
//       file (or removes it when content is null)
//   bool ReadOnlyHolds(path) - the read-only attribute stops writes here
//   bool Read(path, std::string& content) - false when there is no file
// calls: the three profile functions by their Windows names (a Platform, or
//   the kernel's own functions).
struct Outcome {
    // Set only when a read-only case cannot be enforced on this side; the case is then neither run
    // nor checked.
    bool skipped = false;
    // Each failed check adds its text followed by "; ", so several faults of one case show
    // together.
    std::string mismatch;  // empty when the case holds
};

// Renders a text for mismatch messages, showing CR, LF and tab as escapes so that line ends can be
// compared by eye.
inline std::string Visible(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    // An escaped text over 80 characters is cut to 60, followed by the byte count of the unescaped
    // input. A 10000-character value therefore shows its first 60 characters and "(10000 bytes)".
    if (out.size() > 80) out = out.substr(0, 60) + "...(" + std::to_string(s.size()) + " bytes)";
    return "\"" + out + "\"";
}

// Files and Calls are used only through the members the call sites need, so any two types offering
// those members work. A case runs in order: prepare the file, maybe skip, make the call, compare
// the outcome, remove the file.
template <class Files, class Calls>
Outcome RunCase(Files& side, Calls& calls, const ProfileCase& c, const std::string& folder, int index) {
    Outcome o;
    // With folder "C:\cases" and index 3, the file is "C:\cases\case-3.ini", or
    // "C:\cases\missing-folder\case-3.ini" when folderMissing is set.
    const std::string dir = c.folderMissing ? folder + "\\missing-folder" : folder;
    const std::string file = dir + "\\case-" + std::to_string(index) + ".ini";
    const std::string initial = Expand(c.initial);
    // Only a non-null initial yields a content pointer; otherwise Prepare removes any file left at
    // that path.
    side.Prepare(file, c.initial ? &initial : nullptr, c.readOnly);
    // The skipped case still removes its file before returning, so no read-only file is left
    // behind.
    if (c.readOnly && !side.ReadOnlyHolds(file)) {
        o.skipped = true;
        side.Prepare(file, nullptr, false);
        return o;
    }
    const std::string value = Expand(c.value);
    // value outlives the call, so the c_str pointer stays valid; a null c.value passes nullptr
    // instead of an empty string.
    const char* valueArg = c.value ? value.c_str() : nullptr;
    uint32_t got = 0;
    std::string text;
    switch (c.op) {
        case Op::GetString: {
            // The buffer holds 16 more bytes than the size handed to the call and is filled with
            // '#'. A missing terminator therefore shows up as a '#' at buffer[got].
            std::string buffer(c.size + 16, '#');
            got = calls.GetPrivateProfileStringA(c.section, c.key, valueArg, &buffer[0], c.size, file.c_str());
            // got is the character count without the NUL, so the compared text is just what the
            // call reports as copied.
            text = buffer.substr(0, got);
            // The NUL check runs only when got < size. With size 0 there is no room for a
            // terminator, so no check is made.
            if (c.size > 0 && got < c.size && buffer[got] != '\0') o.mismatch += "no NUL after the text; ";
            if (text != Expand(c.text)) o.mismatch += "text " + Visible(text) + " expected " + Visible(Expand(c.text)) + "; ";
            break;
        }
        case Op::GetInt:
            // GetPrivateProfileIntA's result is taken as unsigned, so a negative value is compared
            // in its wrapped form.
            got = calls.GetPrivateProfileIntA(c.section, c.key, c.intDefault, file.c_str());
            break;
        case Op::Write: {
            // Any nonzero result is mapped to 1, matching the table's 1 or 0.
            got = calls.WritePrivateProfileStringA(c.section, c.key, valueArg, file.c_str()) ? 1 : 0;
            std::string after;
            // Read reports whether the file exists after the write. That is checked in both
            // directions before the contents are compared.
            bool exists = side.Read(file, after);
            if (!c.after && exists) o.mismatch += "a file appeared: " + Visible(after) + "; ";
            if (c.after && !exists) o.mismatch += "no file; ";
            // Contents are compared only when a file was both expected and found, so a missing
            // file yields a single message.
            if (c.after && exists && after != Expand(c.after))
                o.mismatch += "file " + Visible(after) + " expected " + Visible(Expand(c.after)) + "; ";
            break;
        }
    }
    // Checked for every op. For Write, got was already reduced to 1 or 0.
    if (got != c.result)
        o.mismatch += "result " + std::to_string(static_cast<int32_t>(got)) + " expected " +
                      std::to_string(static_cast<int32_t>(c.result)) + "; ";
    // Removes the file and clears its read-only state after each case, so the next run of this
    // index starts from nothing.
    side.Prepare(file, nullptr, false);
    return o;
}

}  // namespace vantrel::profilecases
