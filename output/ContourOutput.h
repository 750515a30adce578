// frmMain's contour output: the traced data, the contour cuts and the
// multi-part sender.
#pragma once

namespace vantrel {

void RunContourOutput();
void OutTracedata();
void CutContour();
void CutMSContour();
void RunContourSender();
void TraceLayerOutput();

}  // namespace vantrel
