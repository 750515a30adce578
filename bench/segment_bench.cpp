// segment_bench [options]: the band split against its I/O floors and
// `hp2xx -m hpgl`, for the common job and the shapes that stress it, each
// at 8 and at 128 parts. See bench/README.md.
//
// Every figure is taken from whole processes started in interleaved rounds
// (each command once per round, in turn), with the files in the page cache
// and the previous outputs deleted before each command, outside its time.
// Per figure the table gives the minimum and the median over the rounds:
// wall time, CPU time (user + system of the child) and peak memory (the
// child's maximum resident size).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/JobGenerator.h"

// Handed to posix_spawnp so each child inherits this process's environment.
extern char** environ;

namespace vantrel::bench {
namespace {

// One measured run: wall and CPU time in seconds, and peak resident size in MB.
struct Run {
    double wall = 0, cpu = 0, peakMb = 0;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs a program with stdin from /dev/null and stdout to `out`; `okCodes`
// are the exit codes taken as success.
Run RunProgram(std::vector<std::string> args, const std::string& out, std::vector<int> okCodes = {0}) {
    // File actions reopen fds 0, 1 and 2 in the child: stdin from /dev/null, stdout truncated into
    // `out` on every run, stderr discarded. A failing child shows only through its exit code.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The clock starts before the spawn, so wall time includes starting the process.
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    struct rusage usage;
    // wait4 returns the child's own resource use, so the CPU and peak figures exclude this
    // process.
    wait4(pid, &status, 0, &usage);
    Run run;
    run.wall = Seconds(std::chrono::steady_clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    auto tv = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    run.cpu = tv(usage.ru_utime) + tv(usage.ru_stime);
    // ru_maxrss / 1024 gives MB where the kernel reports kilobytes, as Linux does.
    run.peakMb = usage.ru_maxrss / 1024.0;
    // A child killed by a signal counts as code -1, which fails unless it is listed in okCodes.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::find(okCodes.begin(), okCodes.end(), code) == okCodes.end())
        throw std::runtime_error(args[0] + " failed with " + std::to_string(code));
    return run;
}

// -1 when stat fails.
int64_t FileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Deletes f1.plt .. f<parts>.plt in `folder`; missing files are ignored.
void RemoveParts(const std::string& folder, int parts) {
    for (int b = 1; b <= parts; ++b) ::unlink((folder + "/f" + std::to_string(b) + ".plt").c_str());
}

// One entry per round in each vector, in round order.
struct Figures {
    std::vector<double> wall, cpu, peak;
    void Add(const Run& r) {
        wall.push_back(r.wall);
        cpu.push_back(r.cpu);
        peak.push_back(r.peakMb);
    }
};
// Needs a non-empty vector, which the check that rounds is at least 1 guarantees.
double Min(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
// Sorts a copy. With an even count, the two middle values are averaged: {1, 3, 4, 9} gives 3.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Options {
    std::string folder = "/tmp/segment-bench";
    int rounds = 11;
    long long points = 2000000;
    std::vector<std::string> shapes{"contour", "long", "scattered", "borders", "bridging", "wide"};
    std::vector<int> parts{8, 128};
    bool hp2xx = true;
    std::string split;   // the split program; default: beside this one
    std::string before;  // a second split program, measured in the same rounds
    std::string workers;  // given to the split program (not to the second one)
};

// Empty items are dropped: "8,,128," gives {"8", "128"}, and "" gives an empty list. Letting `at`
// reach text.size() keeps the last item.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        if (comma > at) items.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    return items;
}

// With workers set, "40000" goes before the worker count; it matches the frame height set in main.
std::vector<std::string> SplitArgs(const Options& opt, const std::string& folder, const std::string& parts) {
    std::vector<std::string> args{opt.split, folder, parts};
    if (!opt.workers.empty()) args.insert(args.end(), {"40000", opt.workers});
    return args;
}

// Exit code 2, as for the other usage errors.
int Usage() {
    std::fprintf(stderr,
                 "usage: segment_bench [--folder DIR] [--rounds N] [--points N] [--shapes a,b,...]\n"
                 "                     [--parts 8,128] [--no-hp2xx] [--split PROGRAM] [--before PROGRAM]\n"
                 "                     [--workers N]\n"
                 "shapes: contour long scattered borders bridging wide\n");
    return 2;
}

}  // namespace
}  // namespace vantrel::bench

int main(int argc, char** argv) {
    using namespace vantrel::bench;
    Options opt;
    std::string self = argv[0];
    // The default split and floor programs are looked for in the directory of argv[0], or in "."
    // when argv[0] has no slash.
    std::string dir = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
    opt.split = dir + "/segment_split";
    const std::string floorProgram = dir + "/io_floor";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument as the option's value; a missing value throws runtime_error
        // naming the option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--folder") opt.folder = value();
        else if (a == "--rounds") opt.rounds = std::atoi(value().c_str());
        else if (a == "--points") opt.points = std::atoll(value().c_str());
        else if (a == "--shapes") opt.shapes = SplitList(value());
        else if (a == "--parts") {
            opt.parts.clear();
            for (const std::string& p : SplitList(value())) opt.parts.push_back(std::atoi(p.c_str()));
        } else if (a == "--no-hp2xx") opt.hp2xx = false;
        else if (a == "--split") opt.split = value();
        else if (a == "--before") opt.before = value();
        else if (a == "--workers") opt.workers = value();
        else return Usage();
    }
    // At least one round is needed, or Min and Median would read an empty vector.
    if (opt.rounds < 1) return Usage();
    const int32_t height = 40000;  // a frame one metre high
    ::mkdir(opt.folder.c_str(), 0755);

    std::printf("rounds %d, points %lld; wall and CPU in ms, peak in MB; x: median against the median\n",
                opt.rounds, opt.points);
    std::printf("%-9s %5s %7s %7s %-7s %9s %9s %9s %9s %7s %7s | %s\n", "shape", "parts", "in MB", "out MB",
                "command", "wall min", "wall med", "cpu min", "cpu med", "peak", "peak/in", "ratios");
    std::map<std::string, double> splitMedian;  // shape/parts -> median wall of the split
    std::map<std::string, double> outBytes;
    for (const std::string& shapeName : opt.shapes) {
        Shape shape;
        // An unknown shape ends with usage, possibly after the tables of earlier shapes have been
        // printed.
        if (!ShapeOf(shapeName, shape)) return Usage();
        for (int parts : opt.parts) {
            // Each shape and part count gets its own folder, so the jobs and parts of different
            // rows never mix.
            const std::string folder = opt.folder + "/" + shapeName + "-" + std::to_string(parts);
            ::mkdir(folder.c_str(), 0755);
            const std::string job = folder + "/MS.plt";
            const double inBytes = static_cast<double>(WriteJob(job, shape, opt.points, height, parts));
            const std::string partsArg = std::to_string(parts);
            // One split first: the part sizes for the floors, the files cached.
            RemoveParts(folder, parts);
            // Exit codes 0 and 3 both count as success for the split. This run's part files supply
            // the sizes below.
            RunProgram(SplitArgs(opt, folder, partsArg), "/dev/null", {0, 3});
            std::vector<std::string> floorArgs{floorProgram, job, folder + "/floor"};
            int64_t out = 0;
            std::string catInput = folder + "/parts.all";
            {
                std::string cat = "cat";
                for (int b = 1; b <= parts; ++b) {
                    std::string part = folder + "/f" + std::to_string(b) + ".plt";
                    // Each part's size becomes an io_floor argument, so the floor writes files of
                    // the same sizes as the split.
                    floorArgs.push_back(std::to_string(FileSize(part)));
                    out += FileSize(part);
                    cat += " '" + part + "'";
                }
                // The parts are joined into parts.all through the shell, with each path
                // single-quoted. A non-zero status ends the program with 1.
                if (std::system((cat + " > '" + catInput + "'").c_str()) != 0) return 1;
            }
            floorArgs[2] = folder + "/floor";
            ::mkdir((folder + "/floor").c_str(), 0755);
            const std::string key = shapeName + "/" + partsArg;
            // The total size of the split's parts, used for the out MB column and the closing
            // per-byte comparison.
            outBytes[key] = static_cast<double>(out);

            // A command's name, the closure that times one run of it, and its figures across
            // rounds.
            struct Command {
                std::string name;
                std::function<Run()> run;
                Figures figures;
            };
            std::vector<Command> commands;
            commands.push_back({"split", [&] {
                                    // Removing the previous parts happens inside the closure but
                                    // before RunProgram starts its clock, so it stays outside the
                                    // timed wall.
                                    RemoveParts(folder, parts);
                                    return RunProgram(SplitArgs(opt, folder, partsArg), "/dev/null", {0, 3});
                                }, {}});
            if (!opt.before.empty()) {
                commands.push_back({"before", [&] {
                                        RemoveParts(folder, parts);
                                        return RunProgram({opt.before, folder, partsArg}, "/dev/null", {0, 3});
                                    }, {}});
            }
            commands.push_back({"floor", [&] {
                                    // The floor writes into its own subfolder, so it never deletes
                                    // or overwrites the split's parts.
                                    RemoveParts(folder + "/floor", parts);
                                    return RunProgram(floorArgs, "/dev/null");
                                }, {}});
            // The in-kernel copy: the job read by cat, the part files' bytes
            // written by cat, two processes.
            commands.push_back({"cat", [&] {
                                    ::unlink((folder + "/cat.out").c_str());
                                    Run a = RunProgram({"cat", job}, "/dev/null");
                                    Run b = RunProgram({"cat", catInput}, folder + "/cat.out");
                                    // The two cat processes run one after the other, so their wall
                                    // and CPU times are summed and the larger peak is kept.
                                    return Run{a.wall + b.wall, a.cpu + b.cpu, std::max(a.peakMb, b.peakMb)};
                                }, {}});
            // hp2xx reads the job alone; it is timed once per job.
            const bool withHp2xx = opt.hp2xx && (parts == opt.parts.front() || shape == Shape::kBorders ||
                                                 shape == Shape::kBridging);
            if (withHp2xx) {
                commands.push_back({"hp2xx", [&] {
                                        return RunProgram({"hp2xx", "-q", "-m", "hpgl", "-f", folder + "/hp2xx.out", job},
                                                          "/dev/null");
                                    }, {}});
            }
            // Interleaved rounds: every command runs once per round in turn, so a slow spell in
            // the machine affects all commands alike.
            for (int r = 0; r < opt.rounds; ++r) {
                for (Command& c : commands) c.figures.Add(c.run());
            }
            std::map<std::string, double> med;
            // Ratios are taken median against median, as the header line states.
            for (Command& c : commands) med[c.name] = Median(c.figures.wall);
            std::map<std::string, double> medCpu;
            for (Command& c : commands) medCpu[c.name] = Median(c.figures.cpu);
            splitMedian[key] = med["split"];
            for (Command& c : commands) {
                std::string ratios;
                char text[160];
                // Only split, before and hp2xx get ratios; floor and cat print an empty ratio
                // column.
                if (c.name == "split") {
                    std::snprintf(text, sizeof text, "wall %.2fx floor, %.2fx cat; cpu %.2fx floor",
                                  med["split"] / med["floor"], med["split"] / med["cat"],
                                  medCpu["split"] / medCpu["floor"]);
                    ratios = text;
                } else if (c.name == "before") {
                    std::snprintf(text, sizeof text, "wall %.2fx floor, %.2fx cat; cpu %.2fx floor; %.2fx split",
                                  med["before"] / med["floor"], med["before"] / med["cat"],
                                  medCpu["before"] / medCpu["floor"], med["before"] / med["split"]);
                    ratios = text;
                } else if (c.name == "hp2xx") {
                    std::snprintf(text, sizeof text, "%.1fx split", med["hp2xx"] / med["split"]);
                    ratios = text;
                }
                // peak/in is peak bytes per input byte: a 50 MB peak on a 25 MB job prints 2.00.
                std::printf("%-9s %5d %7.2f %7.2f %-7s %9.1f %9.1f %9.1f %9.1f %7.1f %7.2f | %s\n",
                            shapeName.c_str(), parts, inBytes / 1048576, out / 1048576.0, c.name.c_str(),
                            Min(c.figures.wall) * 1e3, med[c.name] * 1e3, Min(c.figures.cpu) * 1e3,
                            medCpu[c.name] * 1e3, Median(c.figures.peak), Median(c.figures.peak) * 1048576 / inBytes,
                            ratios.c_str());
            }
            // Flushes each table so the rows appear while later jobs still run, even when stdout
            // is a pipe or file.
            std::fflush(stdout);
        }
    }
    // The part count's own cost: the split's median wall per output byte at
    // the most parts against the fewest.
    if (opt.parts.size() > 1) {
        // The first and last part counts as given, not the smallest and largest: 8 and 128 by
        // default.
        const std::string few = std::to_string(opt.parts.front()), many = std::to_string(opt.parts.back());
        for (const std::string& shapeName : opt.shapes) {
            double a = splitMedian[shapeName + "/" + few], b = splitMedian[shapeName + "/" + many];
            double oa = outBytes[shapeName + "/" + few], ob = outBytes[shapeName + "/" + many];
            // For example, 1.0 s and 100 MB at 8 parts against 1.5 s and 120 MB at 128 parts print
            // wall 1.50x, output 1.20x and per byte 1.25x.
            std::printf("%-9s %s parts / %s parts: wall %.2fx, output %.2fx, wall per output byte %.2fx\n",
                        shapeName.c_str(), many.c_str(), few.c_str(), b / a, ob / oa, (b / ob) / (a / oa));
        }
    }
    // Zero even when some ratios are infinite or NaN; only failed commands, which throw, and setup
    // errors end otherwise.
    return 0;
}
