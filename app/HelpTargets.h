// The files that the help commands start or open, all in the program's own
// folder. The maker's tutorial programs ship beside the tool under these
// names.
#pragma once

namespace vantrel::help {

// Tutorial programs and tools, started by name.
inline constexpr const char* kCutTutorial = "CutTutorial.exe";                    // cutting an image directly
inline constexpr const char* kAddMarkTutorial = "AddMarkTutorial.exe";            // adding marks to vector artwork
inline constexpr const char* kContourTutorial = "ContourTutorial.exe";            // automatic edge-finding output
inline constexpr const char* kTraceContourTutorial = "TraceContourTutorial.exe";  // extracting contours
inline constexpr const char* kLineTraceTool = "LineTrace.exe";                    // tracing lines
inline constexpr const char* kMarkShiftTool = "MarkShift.exe";                    // moving registration marks

// Documents, appended to the program's folder as they stand.
inline constexpr const char* kImprovePage = "\\Help\\add nodes.html";
inline constexpr const char* kProblemPage = "\\Help\\Help.html";
inline constexpr const char* kUserGuide = "\\VantrelCDR-M软件使用指南.doc";

}  // namespace vantrel::help
