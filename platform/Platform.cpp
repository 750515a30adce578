/*
 * Keeps the one platform pointer that Sys() hands every module once SetPlatform has stored it, and
 * reads whole files through OpenRead.
 */
#include "platform/Platform.h"

#include <cassert>

namespace vantrel {

namespace {
Platform* gPlatform = nullptr;
}

Platform& Sys() {
    assert(gPlatform != nullptr && "SetPlatform must run before any module uses the platform");
    return *gPlatform;
}

void SetPlatform(Platform* platform) { gPlatform = platform; }

std::string Platform::ReadAll(const std::string& path) {
    auto file = OpenRead(path);
    std::string bytes;
    char block[1 << 16];
    // Read returns 0 at the end; a read failure throws FileError out of ReadAll, so no partial
    // text is returned.
    for (size_t n; (n = file->Read(block, sizeof block)) > 0;) bytes.append(block, n);
    return bytes;
}

}  // namespace vantrel
