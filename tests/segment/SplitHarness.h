// Runs the product's band splitter on a job given as the literal splitter
// takes it, so that the two can be compared.
#pragma once

#include "host/HostError.h"
#include "segment/DIVSegment.h"
#include "segment/Segmentation.h"
#include "tests/segment/LiteralSplit.h"
#include "tests/segment/MemoryPlatform.h"

namespace vantrel::testing_segment {

inline const char kFolder[] = "C:\\Work";

// Gives the reader's threads and block size back as the program sets them
// when it goes.
class ReadingRestored {
public:
    ReadingRestored() = default;
    ReadingRestored(const ReadingRestored&) = delete;
    ReadingRestored& operator=(const ReadingRestored&) = delete;
    ~ReadingRestored() {
        ReadWorkers = 0;
        ReadBlockBytes = blockBytes_;
    }

private:
    const size_t blockBytes_ = ReadBlockBytes;
};

inline std::string PathOf(const std::string& name) { return std::string(kFolder) + "\\" + name; }

// The job's files go into `platform`, which must be the current platform.
inline literal::Outcome RunProduct(const literal::Job& job, MemoryPlatform& platform) {
    platform.files.clear();
    platform.messages.clear();
    platform.decimalSeparator = job.decimalSeparator;
    platform.laterDecimalSeparator = job.laterDecimalSeparator;
    if (job.plot) platform.files[PathOf("MS.plt")] = *job.plot;
    for (const auto& [name, bytes] : job.files) platform.files[PathOf(name)] = bytes;
    PartCount = job.partCount;
    MaxBridgePoints = job.maxBridgePoints;
    MarkFrameSource frame;
    frame.topY = [&job] {
        if (job.frameMissing) throw HostError(hresult::kInvalidArg, "HostShapes.Item");
        return job.topMm;
    };
    frame.bottomY = [&job] { return job.bottomMm; };
    literal::Outcome out;
    try {
        DivideSegmentsIn(kFolder, frame);
    } catch (const HostError&) {
        out.passedError = -1;
    } catch (const ProgramError& e) {
        out.passedError = e.number;
    }
    for (const auto& [path, bytes] : platform.files) {
        std::string prefix = std::string(kFolder) + "\\";
        std::string name = path.substr(prefix.size());
        if (name != "MS.plt") out.files[name] = bytes;
    }
    out.messages = platform.MessageTexts();
    return out;
}

}  // namespace vantrel::testing_segment
