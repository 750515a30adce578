// Divides FOLDER\MS.plt into FOLDER\f1.plt ... through Win32Platform, for a
// frame from 0 to HEIGHT plotter units, as the contour output does; the
// threads start as they do in the toolbar. Messages go to the standard
// output instead of message boxes. Exits 0 when the division showed none.
//
//     split-check.exe FOLDER PARTS HEIGHT    (FOLDER a Windows path)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/Win32Platform.h"
#include "segment/DIVSegment.h"
#include "segment/Segmentation.h"

namespace {

class ConsolePlatform : public vantrel::Win32Platform {
public:
    int messages = 0;
    void ShowMessageBox(const std::string& text, const std::string&, vantrel::MessageIcon) override {
        std::printf("message: %s\n", text.c_str());
        ++messages;
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace vantrel;
    if (argc != 4) {
        std::fprintf(stderr, "usage: split-check FOLDER PARTS HEIGHT\n");
        return 2;
    }
    ConsolePlatform platform;
    SetPlatform(&platform);
    PartCount = std::atoi(argv[2]);
    const double height = std::atof(argv[3]);
    MarkFrameSource frame{[height] { return height / 40.0; }, [] { return 0.0; }};
    DivideSegmentsIn(argv[1], frame);
    std::printf("split-check: %d parts, %d messages\n", PartCount, platform.messages);
    return platform.messages == 0 ? 0 : 3;
}
