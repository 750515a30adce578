// Module EidtLayer: hooks at the end of the toolbar's load and at the start
// of its close.
#pragma once

namespace vantrel {

void EidtLayerOnLoad();
void EidtLayerOnUnload();

}  // namespace vantrel
