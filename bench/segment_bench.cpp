// segment_bench [folder] [points] [parts]: the band split of a long contour
// job against `cat` moving the same bytes and `hp2xx -m hpgl` converting
// the same file, plus the split's peak memory against the job's size.
//
// Times are the best of several runs with the files in the page cache.
// Peak memory is the maximum resident size of a child process that does
// one split and nothing else.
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
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/JobGenerator.h"
#include "platform/Errors.h"
#include "platform/FilesOnlyPlatform.h"
#include "segment/DIVSegment.h"
#include "segment/Segmentation.h"

extern char** environ;

namespace vantrel::bench {
namespace {

std::string HostPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Files on the local disk, paths with backslashes taken as separators.
class DiskPlatform : public FilesOnlyPlatform {
public:
    int messages = 0;

    std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
        int fd = ::open(HostPath(path).c_str(), O_RDONLY);
        if (fd < 0) throw FileError(err::kFileNotFound, "File not found", path);
        return std::make_unique<Input>(fd);
    }
    std::unique_ptr<OutputFile> CreateOutput(const std::string& path) override {
        int fd = ::open(HostPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) throw FileError(err::kPathFileAccess, "Path/File access error", path);
        return std::make_unique<Output>(fd);
    }
    void ShowMessageBox(const std::string& text, const std::string&, MessageIcon) override {
        ++messages;
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    std::string DecimalSeparator() override { return "."; }

private:
    class Input : public InputFile {
    public:
        explicit Input(int fd) : fd_(fd) {}
        ~Input() override { ::close(fd_); }
        size_t Read(char* buffer, size_t size) override {
            ssize_t n = ::read(fd_, buffer, size);
            if (n < 0) throw FileError(err::kPathFileAccess, "Path/File access error", "");
            return static_cast<size_t>(n);
        }

    private:
        int fd_;
    };
    class Output : public OutputFile {
    public:
        explicit Output(int fd) : fd_(fd) {}
        ~Output() override {
            if (fd_ >= 0) ::close(fd_);
        }
        void Write(const char* data, size_t size) override {
            while (size > 0) {
                ssize_t n = ::write(fd_, data, size);
                if (n <= 0) throw FileError(err::kPathFileAccess, "Path/File access error", "");
                data += n;
                size -= static_cast<size_t>(n);
            }
        }
        void Close() override {
            if (fd_ >= 0 && ::close(fd_) != 0) throw FileError(err::kPathFileAccess, "Path/File access error", "");
            fd_ = -1;
        }

    private:
        int fd_;
    };
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs a program with stdin and stdout redirected; returns its wall time.
double RunProgram(std::vector<std::string> args, const std::string& in, const std::string& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    double took = Seconds(std::chrono::steady_clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    return took;
}

template <class F>
double Best(int runs, F f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) best = std::min(best, f());
    return best;
}

int64_t FileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace
}  // namespace vantrel::bench

int main(int argc, char** argv) {
    using namespace vantrel;
    using namespace vantrel::bench;
    const std::string folder = argc > 1 ? argv[1] : "/tmp/segment-bench";
    const long long points = argc > 2 ? std::atoll(argv[2]) : 2000000;
    const int parts = argc > 3 ? std::atoi(argv[3]) : 8;
    const int32_t height = 40000;  // a frame one metre high
    const int runs = 5;

    ::mkdir(folder.c_str(), 0755);
    const std::string job = folder + "/MS.plt";
    WriteContourJob(job, points, height);
    const int64_t jobBytes = FileSize(job);

    DiskPlatform platform;
    SetPlatform(&platform);
    PartCount = parts;
    MarkFrameSource frame{[] { return height / 40.0; }, [] { return 0.0; }};

    // For profiling: only split, this many times.
    if (const char* repeat = std::getenv("SEGMENT_BENCH_SPLIT_ONLY")) {
        for (int i = std::atoi(repeat); i > 0; --i) DivideSegmentsIn(folder, frame);
        return 0;
    }

    // Peak memory of one split alone.
    pid_t child = fork();
    if (child == 0) {
        DivideSegmentsIn(folder, frame);
        _exit(platform.messages == 0 ? 0 : 1);
    }
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    const double peakBytes = usage.ru_maxrss * 1024.0;

    const double split = Best(runs, [&] {
        auto start = std::chrono::steady_clock::now();
        DivideSegmentsIn(folder, frame);
        return Seconds(std::chrono::steady_clock::now() - start);
    });

    const double readOnly = Best(runs, [&] {
        auto start = std::chrono::steady_clock::now();
        ReadPltPoints(folder + "\\MS.plt");
        return Seconds(std::chrono::steady_clock::now() - start);
    });

    // The same bytes through cat: the job read, the part files' bytes written.
    const std::string allParts = folder + "/parts.all";
    {
        std::string args = "cat";
        for (int b = 1; b <= parts; ++b) args += " '" + folder + "/f" + std::to_string(b) + ".plt'";
        if (std::system((args + " > '" + allParts + "'").c_str()) != 0) return 1;
    }
    const int64_t outBytes = FileSize(allParts);
    const double cat = Best(runs, [&] {
        return RunProgram({"cat"}, job, "/dev/null") + RunProgram({"cat"}, allParts, folder + "/cat.out");
    });
    const double hp2xx = Best(3, [&] {
        return RunProgram({"hp2xx", "-q", "-m", "hpgl", "-f", folder + "/hp2xx.out", job}, "/dev/null", "/dev/null");
    });

    std::printf("job: %lld points, %lld bytes, %d parts; part files: %lld bytes; messages: %d\n", points,
                static_cast<long long>(jobBytes), parts, static_cast<long long>(outBytes), platform.messages);
    std::printf("split %.1f ms | cat %.1f ms | hp2xx -m hpgl %.1f ms (best of %d)\n", split * 1e3, cat * 1e3,
                hp2xx * 1e3, runs);
    std::printf("of which reading the job %.1f ms\n", readOnly * 1e3);
    std::printf("split / cat = %.2f (target <= 3)\n", split / cat);
    std::printf("hp2xx / split = %.1f (target >= 5)\n", hp2xx / split);
    std::printf("peak memory %.1f MB = %.2f x the job (target <= 2)\n", peakBytes / 1048576, peakBytes / jobBytes);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
