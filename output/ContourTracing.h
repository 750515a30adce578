// Contour tracing of frmMain and MarkOutput.
#pragma once

namespace vantrel {

void Trace0();
void Comt();
void TraceBitmaps();

}  // namespace vantrel
