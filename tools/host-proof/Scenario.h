// One scenario over the host seam, run natively against the stand-in and
// under Wine through the COM binding; the two runs must leave the same
// operation log and the same transcript.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

struct ProofOptions {
    // Windows paths of the two exports (selection, then one shape).
    std::string selectionExport = "C:\\Temp\\proof-selection.plt";
    std::string shapeExport = "C:\\Temp\\proof-shape.plt";
    // false: every chain starts from the first application class, so that a
    // run can show the second class is never created.
    bool useSecondClass = true;
};

// Runs the scenario on the installed host binding (FirstApp/SecondApp) and
// returns what it read back, one line per value or caught failure.
std::vector<std::string> RunProofScenario(const ProofOptions& options);

}  // namespace vantrel
