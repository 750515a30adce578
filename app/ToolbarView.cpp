/*
 * Keeps the one view that Toolbar returns; it must be set before any call.
 */
#include "app/ToolbarView.h"

#include <cassert>

namespace vantrel {

namespace {
ToolbarView* gView = nullptr;
}

ToolbarView& Toolbar() {
    assert(gView != nullptr && "SetToolbarView must run before the load");
    return *gView;
}

void SetToolbarView(ToolbarView* view) { gView = view; }

}  // namespace vantrel
