// io_floor <job> <folder> <size>...: the band split's I/O alone. Reads the
// job through a block of the reader's size, then writes <folder>/f1.plt ...
// with the given sizes through a buffer of the part writers' size, with
// plain write(2) calls; the bytes written are the job's own, repeated.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr size_t kReadBlock = 1 << 20;   // the reader's block
constexpr size_t kWriteBlock = 1 << 18;  // the part writers' buffer

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: io_floor <job> <folder> <size>...\n");
        return 2;
    }
    int in = ::open(argv[1], O_RDONLY);
    if (in < 0) return 1;
    std::vector<char> block(kReadBlock);
    std::vector<char> buffer(kWriteBlock);
    size_t kept = 0;  // bytes of the job kept to write out again
    for (ssize_t n; (n = ::read(in, block.data(), block.size())) > 0;) {
        for (ssize_t i = 0; i < n && kept < buffer.size(); ++i) buffer[kept++] = block[i];
    }
    ::close(in);
    if (kept == 0) kept = 1;
    for (int part = 3; part < argc; ++part) {
        std::string path = std::string(argv[2]) + "/f" + std::to_string(part - 2) + ".plt";
        int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) return 1;
        for (long long left = std::atoll(argv[part]); left > 0;) {
            size_t n = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(kept)));
            if (!WriteAll(out, buffer.data(), n)) return 1;
            left -= static_cast<long long>(n);
        }
        if (::close(out) != 0) return 1;
    }
    return 0;
}
