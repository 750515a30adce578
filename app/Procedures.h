// The tool's procedures and program-wide values, by module, under the names
// they carry in the toolbar's design. Each is defined in the file named in
// its comment. The command handlers and workflows take no arguments.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// --- frmMain: start-up and window (app/frmMain.cpp) -----------------------
extern std::string WorkFolder;  // set once by the load, then only read
void LoadToolbarWindow();
void UnloadToolbarWindow();
void BeforeSend();  // busy look
void AfterSend();   // normal look
// Tells the user of a failure that a command passed on to the window: one
// modal box, critical icon, "Error <number> (<description>)".
void ReportCommandFailure(int32_t number, const std::string& description);

// --- module EidtLayer (app/EidtLayer.cpp) ---------------------------------
void EidtLayerOnLoad();
void EidtLayerOnUnload();

// --- frmMain: help menu and help commands (app/HelpCommands.cpp) ----------
enum class MouseButton { Left, Right, Middle };
void ShowHelpMenu(MouseButton button);
void OpenCutTutorial();
void OpenImproveHelp();
void OpenProblemHelp();
void OpenAddMarkTutorial();
void OpenContourTutorial();
void OpenTraceContourTutorial();
void RunLineTraceTool();
void RunMarkShiftTool();
void OpenHelpInExplorer();
void OpenUserGuide();

// --- frmMain: cut output (output/CutOutput.cpp) ---------------------------
void RunCutOutput();
void RunCutOutputMenu();
void ExportSelectionForCut();
void CallExportSelectionForCut();

// --- module Cutout (output/Cutout.cpp) ------------------------------------
bool ExportPlt(const std::string& path);
void WriteDbCommand(const std::string& path);

// --- frmMain: contour output (output/ContourOutput.cpp) -------------------
void RunContourOutput();
void OutTracedata();
void CutContour();
void CutMSContour();
void RunContourSender();
void TraceLayerOutput();

// --- module MarkOutput (output/MarkOutput.cpp) ----------------------------
extern int32_t TMarkCount;
void WriteMarkHeader(const std::string& path);
void WritePartTrailers();
// WritePartTrailers, telling whether every read and every append succeeded.
bool WritePartTrailersWhole();

// --- frmMain and MarkOutput: registration marks and layer outputs
//     (output/LayerOutputs.cpp) ---------------------------------------------
void GetCutline();
void CreateMarks();
bool ExportCutLine(const std::string& path);
void ExportCutLineParts();
bool ExportImfileLayer(const std::string& path);
void OutCutLinedata();
void CreateImfileLayer();
void OutImLinedata();

// --- frmMain and MarkOutput: contour tracing (output/ContourTracing.cpp) --
void Trace0();
void Comt();
void TraceBitmaps();

// --- frmMain: auxiliary procedures (app/AuxProcedures.cpp) ----------------
void BuildMarkHeaderFile();
void ShiftMarkLine1();
void ProbeSelection();
void DrawTestShape();
void CloseToolbar();
void DoNothing();
void DoNothingTwoArgs(int32_t, int32_t);

// --- module DIVSegment (segment/DIVSegment.cpp) ---------------------------
extern int32_t PartCount;
void DivideSegments();
// How the latest division that returned normally ended: every part file
// written, the band length refused (its message shown, no part file
// touched), or a part whose writer reported a failure.
enum class Division { Whole, Refused, PartFailed };
extern Division LastDivision;

}  // namespace vantrel
