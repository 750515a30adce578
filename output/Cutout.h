// Helpers of module Cutout that the output commands share: the plotter-unit
// text, the document preamble under the skip-the-failing-step stance, the
// job-size keys, the final output-flag reset and the start of a sender.
#pragma once

#include <string>

#include "host/HostSession.h"

namespace vantrel {

// Plotter units per millimetre (1016 per inch).
constexpr double kUnitsPerMm = 40.0;

// The decimal text of floor(value): digits only, "-" when negative, no
// decimal point ("-0.4" gives "-1"; a negative zero gives "0").
std::string FloorText(double value);

// The four preamble puts, each a step of its own that is skipped when it
// fails. A document that cannot be had skips all four.
using AppGetter = HostRef<HostApplication> (*)();
void ApplyDocumentPreambleStepwise(AppGetter app);

// Reads the four edges of the selection, bottom, top, right, left, each
// through its own chain (an unreadable edge counts as 0), and writes
// [ADVANCE] LENGTH and WIDTH in plotter units. Every step is skipped on
// failure.
void WriteSelectionSizeStepwise(AppGetter app);

// Switches every layer of the active page on, except "TraceLayer", which is
// switched off. Failures pass to the caller.
void ResetOutputFlagsAfterOutput(AppGetter app);

// The full path of a program in the application folder.
std::string SenderPath(const std::string& fileName);
// True when the program is not in the application folder, or when the test
// itself fails.
bool SenderMissing(const std::string& fileName);
// Starts a sender program from the application folder: no arguments, no
// waiting, a normal window with the focus. The path is handed over as the
// program itself, never parsed from a command line. Throws FileError.
void StartSender(const std::string& fileName);

// The message of a command whose first host access failed.
inline const char* const kNoDocumentText =
    "没有检测当前CorelDRAW软件文档，请关闭多余CorelDRAW软件文档或重启电脑。";

// The sender programs in the application folder.
inline const char* const kSingleSender = "VantrelPro.exe";
inline const char* const kMultiSender = "VantrelCDR-Multi.exe";

// The five named settings of the plot-file filter, in the order the filter
// takes them, then the filter's Finish, which writes the file. Only the curve
// resolution differs between the selection export and the layer exports.
void PutPltSettingsAndFinish(HostExportFilter& filter, double curveResolution);

// Exports the selection into `path` through the plot-file filter; host
// failures pass to the caller.
bool ExportPlt(const std::string& path);
// Writes the cutter's position line over the start of the job file `path`.
void WriteDbCommand(const std::string& path);

// The work-folder job files.
std::string SingleJobPath();  // WorkFolder + "\VantrelPro1.tmp"
std::string MultiJobPath();   // WorkFolder + "\MS.plt"

}  // namespace vantrel
