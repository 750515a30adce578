/*
 * Keeps a single global view pointer that SetToolbarView sets and Toolbar returns, and builds the
 * busy and normal looks from it as fixed call sequences. Toolbar asserts that the pointer is set,
 * but that check is gone in builds with NDEBUG.
 */
#include "view/ToolbarView.h"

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

// Buttons are hidden and disabled before the banner is shown, and the width step comes last, which
// the recorder uses to name the look.
void BeforeSend() {
    Toolbar().SetVisible(ToolbarControl::Image2, false);
    Toolbar().SetVisible(ToolbarControl::Image4, false);
    Toolbar().SetEnabled(ToolbarControl::Image2, false);
    Toolbar().SetEnabled(ToolbarControl::Image4, false);
    Toolbar().SetVisible(ToolbarControl::Image7, true);
    // Wide enough for the 2115-twip banner.
    Toolbar().SetOuterWidthTwips(2240);
}

// Reverses BeforeSend: the banner is hidden first, and the width returns to 1000 at the end.
void AfterSend() {
    Toolbar().SetVisible(ToolbarControl::Image7, false);
    Toolbar().SetVisible(ToolbarControl::Image2, true);
    Toolbar().SetVisible(ToolbarControl::Image4, true);
    Toolbar().SetEnabled(ToolbarControl::Image2, true);
    Toolbar().SetEnabled(ToolbarControl::Image4, true);
    Toolbar().SetOuterWidthTwips(1000);
}

}  // namespace vantrel
