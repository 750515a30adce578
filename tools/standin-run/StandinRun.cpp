#include "tools/standin-run/StandinRun.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/AuxProcedures.h"
#include "app/EidtLayer.h"
#include "app/HelpCommands.h"
#include "app/frmMain.h"
#include "host/HostBuilds.h"
#include "host/HostSession.h"
#include "host/standin/Standin.h"
#include "output/ContourOutput.h"
#include "output/ContourTracing.h"
#include "output/CutOutput.h"
#include "output/LayerOutputs.h"
#include "output/MarkOutput.h"
#include "platform/Errors.h"
#include "platform/native/NativePlatform.h"
#include "segment/DIVSegment.h"
#include "view/RecordingToolbarView.h"
#include "view/ToolbarView.h"

namespace vantrel {

using nlohmann::json;

// Built once, on the first call, as a function-local static; #name makes each key the exact
// spelling of the function it calls.
const std::map<std::string, std::function<void()>>& StandinRunProcedures() {
#define VANTREL_PROCEDURE(name) {#name, [] { name(); }}
    static const std::map<std::string, std::function<void()>> procedures = {
        VANTREL_PROCEDURE(LoadToolbarWindow),
        VANTREL_PROCEDURE(UnloadToolbarWindow),
        VANTREL_PROCEDURE(BeforeSend),
        VANTREL_PROCEDURE(AfterSend),
        VANTREL_PROCEDURE(EidtLayerOnLoad),
        VANTREL_PROCEDURE(EidtLayerOnUnload),
        VANTREL_PROCEDURE(OpenCutTutorial),
        VANTREL_PROCEDURE(OpenImproveHelp),
        VANTREL_PROCEDURE(OpenProblemHelp),
        VANTREL_PROCEDURE(OpenAddMarkTutorial),
        VANTREL_PROCEDURE(OpenContourTutorial),
        VANTREL_PROCEDURE(OpenTraceContourTutorial),
        VANTREL_PROCEDURE(RunLineTraceTool),
        VANTREL_PROCEDURE(RunMarkShiftTool),
        VANTREL_PROCEDURE(OpenHelpInExplorer),
        VANTREL_PROCEDURE(OpenUserGuide),
        VANTREL_PROCEDURE(RunCutOutput),
        VANTREL_PROCEDURE(RunCutOutputMenu),
        VANTREL_PROCEDURE(ExportSelectionForCut),
        VANTREL_PROCEDURE(CallExportSelectionForCut),
        VANTREL_PROCEDURE(RunContourOutput),
        VANTREL_PROCEDURE(OutTracedata),
        VANTREL_PROCEDURE(CutContour),
        VANTREL_PROCEDURE(CutMSContour),
        VANTREL_PROCEDURE(RunContourSender),
        VANTREL_PROCEDURE(TraceLayerOutput),
        VANTREL_PROCEDURE(WritePartTrailers),
        VANTREL_PROCEDURE(GetCutline),
        VANTREL_PROCEDURE(CreateMarks),
        VANTREL_PROCEDURE(ExportCutLineParts),
        VANTREL_PROCEDURE(OutCutLinedata),
        VANTREL_PROCEDURE(CreateImfileLayer),
        VANTREL_PROCEDURE(OutImLinedata),
        VANTREL_PROCEDURE(Trace0),
        VANTREL_PROCEDURE(Comt),
        VANTREL_PROCEDURE(TraceBitmaps),
        VANTREL_PROCEDURE(BuildMarkHeaderFile),
        VANTREL_PROCEDURE(ShiftMarkLine1),
        VANTREL_PROCEDURE(ProbeSelection),
        VANTREL_PROCEDURE(DrawTestShape),
        VANTREL_PROCEDURE(CloseToolbar),
        VANTREL_PROCEDURE(DoNothing),
        VANTREL_PROCEDURE(DivideSegments),
    };
#undef VANTREL_PROCEDURE
    // ParseArgs rejects any name missing here, so Run's at(name) lookups cannot fail for names
    // that came through it.
    return procedures;
}

namespace {

// Not derived from std::exception, so RunStandin can tell usage errors (exit 2) from run failures
// (exit 1).
struct BadInput {
    std::string message;
};

struct Options {
    std::string doc, root;
    std::string temp = "C:\\Temp\\";
    std::string appDir = "C:\\Vantrel";
    std::string build = "X4";
    // Kept in the order given; a later --set of the same key overwrites an earlier one when Run
    // applies them.
    std::vector<std::pair<std::string, int32_t>> sets;
    std::vector<std::string> names;
};

int32_t ParseInt32(const std::string& text, const std::string& what) {
    if (text.empty()) throw BadInput{what + ": expected an integer"};
    char* end = nullptr;
    errno = 0;
    // Base 10; leading blanks and a sign are accepted. "12x" fails on *end, and "3000000000" fails
    // the int32 range check.
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        throw BadInput{what + ": expected a 32-bit integer, got \"" + text + "\""};
    return static_cast<int32_t>(value);
}

Options ParseArgs(const std::vector<std::string>& args) {
    Options options;
    // Advances i onto the value, so the loop's own ++i moves on to the next argument; an option
    // given last has no value and throws.
    auto value = [&](size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) throw BadInput{args[i] + " needs a value"};
        return args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--doc") {
            options.doc = value(i);
        } else if (arg == "--root") {
            options.root = value(i);
        } else if (arg == "--temp") {
            options.temp = value(i);
        } else if (arg == "--app-dir") {
            options.appDir = value(i);
            // The platform names the program's folder without the backslash.
            while (options.appDir.size() > 3 && options.appDir.back() == '\\') options.appDir.pop_back();
        } else if (arg == "--build") {
            options.build = value(i);
        } else if (arg == "--set") {
            const std::string& set = value(i);
            size_t eq = set.find('=');
            std::string key = set.substr(0, eq);
            // Without '=' the key is the whole text, and the npos test rejects it; "PartCount="
            // passes here but ParseInt32 rejects the empty value.
            if (eq == std::string::npos || (key != "PartCount" && key != "TMarkCount"))
                throw BadInput{"--set " + set + ": expected PartCount=N or TMarkCount=N"};
            options.sets.emplace_back(key, ParseInt32(set.substr(eq + 1), "--set " + key));
        } else if (arg.rfind("--", 0) == 0) {
            throw BadInput{"unknown option " + arg};
        } else {
            // Names are checked here, so an unknown one stops the run before anything is
            // installed.
            if (StandinRunProcedures().count(arg) == 0)
                throw BadInput{"unknown procedure \"" + arg +
                               "\" (a procedure of the tool that takes no arguments)"};
            options.names.push_back(arg);
        }
    }
    if (options.doc.empty()) throw BadInput{"--doc DOC.json is required"};
    if (options.root.empty()) throw BadInput{"--root DIR is required"};
    if (options.temp.empty() || options.temp.back() != '\\')
        throw BadInput{"--temp: expected a Windows folder ending in a backslash"};
    // Run dereferences FindHostBuild's result without a check, relying on this test.
    if (FindHostBuild(options.build) == nullptr)
        throw BadInput{"--build: no build named \"" + options.build +
                       "\" (X3, X4, X5, X6, X7, X8 or 2017)"};
    return options;
}

// A value not listed in the switch falls through to "none" too, as MessageIcon::None does.
const char* IconName(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Exclamation: return "exclamation";
    case MessageIcon::Critical: return "critical";
    case MessageIcon::None: break;
    }
    return "none";
}

const char* ModeName(ShowMode mode) {
    switch (mode) {
    case ShowMode::NormalFocus: return "NormalFocus";
    case ShowMode::MinimizedFocus: return "MinimizedFocus";
    case ShowMode::Normal: break;
    }
    return "Normal";
}

// Runs one procedure; an error that leaves it goes into `errors`.
void RunProcedure(const std::string& name, const std::function<void()>& procedure, json& errors) {
    // ProgramError carries the tool's own number and description; an exception not derived from
    // std::exception is not caught and leaves Run.
    try {
        procedure();
    } catch (const ProgramError& e) {
        errors.push_back({{"procedure", name}, {"number", e.number}, {"description", e.description}});
    } catch (const std::exception& e) {
        // Not one of the tool's own failures (a procedure still being
        // written, a logic fault): reported without a number.
        errors.push_back({{"procedure", name}, {"number", nullptr}, {"description", e.what()}});
    }
}

// Puts the program-wide platform, window and host back as they were found.
struct Installed {
    // Run declares this after the platform and view, so it is destroyed before them and the
    // globals are cleared while the objects they point to still exist.
    ~Installed() {
        SetHostBinding(kHostBuilds[1], nullptr);
        SetExportOptionsFactory(nullptr);
        SetToolbarView(nullptr);
        SetPlatform(nullptr);
    }
};

nlohmann::ordered_json Run(const Options& options) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A filesystem error goes into ec and counts as "no file", not an exception.
    if (!fs::is_regular_file(options.doc, ec)) throw BadInput{"--doc: no file at " + options.doc};
    std::shared_ptr<StandinHost> host;
    try {
        host = LoadStandinDocument(options.doc);
    } catch (const StandinDocumentError& e) {
        // A malformed document becomes a usage error, exit 2.
        throw BadInput{e.what()};
    }
    fs::create_directories(fs::path(options.root) / "C", ec);
    if (ec) throw BadInput{"--root: cannot use " + options.root + ": " + ec.message()};

    NativePlatform platform(options.root, options.temp, options.appDir);
    // This ec is not checked again.
    fs::create_directories(platform.HostPath(options.temp), ec);
    RecordingToolbarView view;
    const HostBuild& build = *FindHostBuild(options.build);

    Installed installed;
    SetPlatform(&platform);
    SetToolbarView(&view);
    InstallStandin(host, build);

    json errors = json::array();
    json skipped = json::array();
    const auto& procedures = StandinRunProcedures();
    // LoadToolbarWindow always runs first; the --set values are applied after it, so they replace
    // whatever loading the window left in PartCount and TMarkCount.
    RunProcedure("LoadToolbarWindow", procedures.at("LoadToolbarWindow"), errors);
    for (const auto& [key, value] : options.sets) (key == "PartCount" ? PartCount : TMarkCount) = value;
    for (const std::string& name : options.names) {
        // Once a procedure has closed the window, nothing else of it runs.
        if (view.unloaded) {
            // Skipped names are listed in the report, not run.
            skipped.push_back(name);
            continue;
        }
        RunProcedure(name, procedures.at(name), errors);
    }
    // UnloadToolbarWindow runs even when a procedure has already closed the window.
    RunProcedure("UnloadToolbarWindow", procedures.at("UnloadToolbarWindow"), errors);

    json messages = json::array();
    for (const auto& m : platform.messages)
        messages.push_back({{"text", m.text}, {"icon", IconName(m.icon)}, {"title", m.title}});
    json started = json::array();
    for (const auto& s : platform.started)
        started.push_back({{"program", s.program}, {"arguments", s.arguments}, {"mode", ModeName(s.mode)}});
    json opened = json::array();
    for (const auto& o : platform.opened)
        opened.push_back({{"verb", o.verb},
                          {"file", o.file},
                          {"parameters", o.parameters},
                          {"directory", o.directory},
                          {"mode", ModeName(o.mode)}});

    // ordered_json keeps the sections in this order; the inner values are plain json, whose
    // objects print their keys in sorted order.
    nlohmann::ordered_json report = {
        {"build", build.name},
        {"procedures", options.names},
        {"messages", std::move(messages)},
        {"looks", view.looks},
        {"started", std::move(started)},
        {"opened", std::move(opened)},
        {"log", host->LogJson()},
        {"document", host->DocumentJson()},
        {"errors", std::move(errors)},
        {"partCount", PartCount},
        {"tMarkCount", TMarkCount},
    };
    // The skipped section appears only when something was skipped.
    if (!skipped.empty()) report["skipped"] = std::move(skipped);
    return report;
}

// Readable and diff-friendly: the report's sections and the document's
// layers are opened up, each log entry, message or layer stays on one line.
template <class Json>
void Print(std::ostream& out, const Json& value, int depth) {
    auto compact = [](const Json& v) {
        // The replace handler writes bytes that are not UTF-8 as U+FFFD instead of throwing.
        return v.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    // Depths 0 and 1 open up, and depth 2 only for arrays. The report's "document" section opens,
    // its arrays open one level further, and each of their entries prints compactly on one line.
    bool open = value.is_structured() && !value.empty() &&
                (depth < 2 || (depth == 2 && value.is_array()));
    if (!open) {
        out << compact(value);
        return;
    }
    const std::string indent(2 * (depth + 1), ' ');
    out << (value.is_object() ? "{\n" : "[\n");
    size_t i = 0;
    for (auto it = value.begin(); it != value.end(); ++it, ++i) {
        out << indent;
        // The key is dumped as a JSON string, so it gets quotes and escapes.
        if (value.is_object()) out << compact(Json(it.key())) << ": ";
        Print(out, *it, depth + 1);
        out << (i + 1 < value.size() ? ",\n" : "\n");
    }
    // The closing bracket lines up with the indent of the line that opened it.
    out << std::string(2 * depth, ' ') << (value.is_object() ? "}" : "]");
}

}  // namespace

int RunStandin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        // ParseArgs throws BadInput before Run installs anything, so bad arguments change no
        // global state.
        nlohmann::ordered_json report = Run(ParseArgs(args));
        // Texts from files may carry bytes that are not UTF-8: shown, not fatal.
        Print(out, report, 0);
        out << "\n";
        return 0;
    } catch (const BadInput& bad) {
        err << "standin-run: " << bad.message << "\n"
            << "usage: standin-run --doc DOC.json --root DIR [--temp 'C:\\Temp\\'] "
               "[--app-dir 'C:\\Vantrel\\'] [--build X4] [--set PartCount=N] "
               "[--set TMarkCount=N] NAME...\n";
        // Exit 2 means a usage or input error; exit 1 means any other exception.
        return 2;
    } catch (const std::exception& e) {
        err << "standin-run: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace vantrel
