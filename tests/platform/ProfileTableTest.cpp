// The shared profile-file table against the native stand-in. The same table
// runs against kernel32 under Wine (tools/profile-check), so a row that
// passes here and there means the stand-in behaves like Windows for it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/native/NativePlatform.h"
#include "tests/platform/ProfileCases.h"
#include "tests/platform/TempRoot.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace profilecases;

struct NativeFiles {
    NativePlatform& platform;

    void Prepare(const std::string& path, const std::string* content, bool readOnly) {
        fs::path host = platform.HostPath(path);
        std::error_code ec;
        if (fs::exists(host, ec)) {
            fs::permissions(host, fs::perms::owner_write, fs::perm_options::add, ec);
            fs::remove(host, ec);
        }
        if (!content) return;
        std::ofstream(host, std::ios::binary) << *content;
        if (readOnly) ::chmod(host.c_str(), 0444);
    }
    bool ReadOnlyHolds(const std::string&) { return true; }
    bool Read(const std::string& path, std::string& content) {
        std::ifstream in(platform.HostPath(path), std::ios::binary);
        if (!in) return false;
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
};

TEST(ProfileTable, StandInGivesWhatKernel32Gives) {
    TempRoot root;
    NativePlatform platform(root.path());
    fs::create_directories(root.path() + "/C/cases");
    NativeFiles files{platform};
    int index = 0;
    for (const ProfileCase& c : kProfileCases) {
        SCOPED_TRACE(c.name);
        Outcome o = RunCase(files, platform, c, "C:\\cases", index++);
        EXPECT_FALSE(o.skipped);
        EXPECT_EQ("", o.mismatch);
    }
}

}  // namespace
}  // namespace vantrel
