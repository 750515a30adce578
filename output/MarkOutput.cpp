// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

int32_t TMarkCount = 0;
void WriteMarkHeader(const std::string&) { throw std::logic_error("WriteMarkHeader: not built yet"); }
void WritePartTrailers() { throw std::logic_error("WritePartTrailers: not built yet"); }

}  // namespace vantrel
