// standin-run: runs procedures of the tool natively against the stand-in
// host and prints what they did as one JSON report.
//
//   standin-run --doc DOC.json --root DIR [--temp 'C:\Temp\'] [--app-dir 'C:\Vantrel\']
//               [--build X4] [--set PartCount=N] [--set TMarkCount=N] NAME...
//
// DIR stands for the drives (C: is DIR/C). The run: LoadToolbarWindow, each
// NAME in turn, UnloadToolbarWindow. The report (docs/standin-document.md)
// goes to `out`; bad input is reported on `err` with exit status 2; an
// error leaving a procedure is part of the report, not a failure of the run.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vantrel {

// Every procedure of the tool that takes no arguments, by its name.
const std::map<std::string, std::function<void()>>& StandinRunProcedures();

// Returns the exit status: 0 when the run completed, 2 for bad input, 1 when
// the runner itself failed.
int RunStandin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vantrel
