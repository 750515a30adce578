// Helpers of module Cutout that the output commands share: the plotter-unit
// text, the document preamble under the skip-the-failing-step stance, the
// job-size keys, the final output-flag reset and the start of a sender.
#pragma once

#include <string>

#include "host/HostSession.h"
#include "platform/Errors.h"
#include "settings/ModuleIni.h"

namespace vantrel {

// Plotter units per millimetre (1016 per inch).
constexpr double kUnitsPerMm = 40.0;

// The decimal text of floor(value): digits only, "-" when negative, no
// decimal point ("-0.4" gives "-1"; a negative zero gives "0"). A value whose
// floor a 32-bit integer cannot hold (infinities and NaN included) throws
// ProgramError 6 (overflow), as the band splitter's numbers do: no command
// line or key carries "inf" or a number the cutter cannot read.
std::string FloorText(double value);

// The four preamble puts, each a step of its own that is skipped when it
// fails. A document that cannot be had skips all four.
// The result is false when a put was skipped.
using AppGetter = HostRef<HostApplication> (*)();
bool ApplyDocumentPreambleStepwise(AppGetter app);

// Reads the four edges of the selection, bottom, top, right, left, each
// through its own chain (an unreadable edge counts as 0), and writes
// [ADVANCE] LENGTH and WIDTH in plotter units. Every step is skipped on
// failure; the result is false when a key was not written (an overflowing
// size, a settings file that refuses the write), so that an output hands no
// sender the sizes of an earlier job.
bool WriteSelectionSizeStepwise(AppGetter app);

// Writes a key that a sender reads as part of its job. Throws FileError 75
// when the settings file does not take it.
void WriteJobKey(const std::string& section, const std::string& key, const std::string& value);

// Raised when an output stops short of a whole job. The user has been told
// already (or the message that explains it has been shown), so handlers add
// nothing; it only keeps the rest of the command, the sender's start above
// all, from running.
class JobNotWritten : public ProgramError {
public:
    // told: a message that explains the stop has been shown (message 21, the
    // band-length messages), so no second one follows.
    explicit JobNotWritten(bool told)
        : ProgramError(err::kPathFileAccess, "Path/File access error"), told(told) {}
    bool told;
};

// Runs the part of a contour or layer output that ends with the start of a
// sender. Any failure in it shows message 18 with the exclamation icon, once
// (not when the stop was explained already), and passes on, so that nothing
// after it runs.
template <class Send>
void SendOrReport(Send&& send) {
    try {
        send();
    } catch (const JobNotWritten& stop) {
        if (!stop.told) ShowMessage(18, MessageIcon::Exclamation);
        throw;
    } catch (const ProgramError&) {
        ShowMessage(18, MessageIcon::Exclamation);
        throw;
    }
}

// After "MS.plt" was divided: throws JobNotWritten unless every part file of
// this job was written whole, then appends the trailers to them and throws
// unless each one received them. A part file of an earlier job is never
// touched.
void FinishPartFiles();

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

// The message of a cut output that stopped before its job was whole: nothing
// went to the cutter.
inline const char* const kCutFailedText =
    "切割输出失败，未发送任何数据，请检查临时文件夹和磁盘空间后重新输出！";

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
