
#include "app/EidtLayer.h"

namespace vantrel {

// Hooks run at the end of the toolbar's load and at the start of its close;
// this edition has nothing to do there.
void EidtLayerOnLoad() {}
void EidtLayerOnUnload() {}

}  // namespace vantrel
