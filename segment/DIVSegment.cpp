// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

int32_t PartCount = 0;
void DivideSegments() { throw std::logic_error("DivideSegments: not built yet"); }

}  // namespace vantrel
