// A deliberately plain band splitter, kept as the tests' reference: text
// arrays, every part recomputing its bridging strokes, every writer walking
// every stroke. Slow and obviously right; the product's splitter must give
// the same files and messages on any job.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::literal {

struct Job {
    std::optional<std::string> plot;  // "MS.plt"; none: the file is missing
    double topMm = 0, bottomMm = 0;
    bool frameMissing = false;  // the host has no "MarkLine"
    int32_t partCount = 2;
    std::string decimalSeparator = ".";
    // The number format once the first part has been checked, when the user
    // changes it during the division (empty: it stays).
    std::string laterDecimalSeparator;
    std::map<std::string, std::string> files;  // part files already there ("f1.plt" ...)
    int32_t maxBridgePoints = INT32_MAX;  // bridging points before an allocation fails
};

struct Outcome {
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
    int32_t passedError = 0;  // the error that ended the division, 0 if none
};

Outcome Split(const Job& job);

// The reader alone: the three arrays as texts.
struct Points {
    std::vector<std::string> x, y, pen;
};
Points Read(const std::string& plot);

}  // namespace vantrel::literal
