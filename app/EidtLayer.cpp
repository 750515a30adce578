// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

void EidtLayerOnLoad() { throw std::logic_error("EidtLayerOnLoad: not built yet"); }
void EidtLayerOnUnload() { throw std::logic_error("EidtLayerOnUnload: not built yet"); }

}  // namespace vantrel
