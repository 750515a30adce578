// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

void Trace0() { throw std::logic_error("Trace0: not built yet"); }
void Comt() { throw std::logic_error("Comt: not built yet"); }
void TraceBitmaps() { throw std::logic_error("TraceBitmaps: not built yet"); }

}  // namespace vantrel
