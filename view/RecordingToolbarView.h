// A toolbar view that records what the procedures do to the window, for the
// native tests and standin-run.
#pragma once

#include <string>
#include <vector>

#include "view/ToolbarView.h"

namespace vantrel {

class RecordingToolbarView : public ToolbarView {
public:
    // Every call in order, e.g. "SetVisible Image7 1", "SetOuterWidthTwips 2240".
    std::vector<std::string> calls;
    // The looks applied, in order: "busy" for each BeforeSend, "normal" for
    // each AfterSend (recorded by those procedures' width step).
    std::vector<std::string> looks;
    int widthTwips = 1000;
    bool visible[3] = {true, true, false};
    bool enabled[3] = {true, true, true};
    bool unloaded = false;
    // Called by PopupHelpMenu, standing for the user's choice in the popup;
    // empty: the menu is dismissed.
    std::vector<std::string> popupsShown;

    void ClearIcon() override;
    void MakeTopmost() override;
    void SetLeftTwips(int left) override;
    void SetTopTwips(int top) override;
    void SetOuterWidthTwips(int width) override;
    void SetVisible(ToolbarControl control, bool visible) override;
    void SetEnabled(ToolbarControl control, bool enabled) override;
    void SetBorder(ToolbarControl control, bool fixedSingle) override;
    void PopupHelpMenu() override;
    void Unload() override;
};

}  // namespace vantrel
