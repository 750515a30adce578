// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

void RunContourOutput() { throw std::logic_error("RunContourOutput: not built yet"); }
void OutTracedata() { throw std::logic_error("OutTracedata: not built yet"); }
void CutContour() { throw std::logic_error("CutContour: not built yet"); }
void CutMSContour() { throw std::logic_error("CutMSContour: not built yet"); }
void RunContourSender() { throw std::logic_error("RunContourSender: not built yet"); }
void TraceLayerOutput() { throw std::logic_error("TraceLayerOutput: not built yet"); }

}  // namespace vantrel
