/*
 * Implements each ToolbarView call by appending one text line to calls and updating the matching
 * public field. A test can install the recorder with SetToolbarView, run a procedure, then check
 * both the call order and the end state. The visible and enabled arrays are indexed by the
 * control's enum value (Image2 0, Image4 1, Image7 2), matching their three elements.
 */
#include "view/RecordingToolbarView.h"

namespace vantrel {

namespace {
// A value outside the three named controls is recorded as "?".
const char* Name(ToolbarControl c) {
    switch (c) {
        case ToolbarControl::Image2: return "Image2";
        case ToolbarControl::Image4: return "Image4";
        case ToolbarControl::Image7: return "Image7";
    }
    return "?";
}
}  // namespace

void RecordingToolbarView::ClearIcon() { calls.push_back("ClearIcon"); }
void RecordingToolbarView::MakeTopmost() { calls.push_back("MakeTopmost"); }
void RecordingToolbarView::SetLeftTwips(int v) { calls.push_back("SetLeftTwips " + std::to_string(v)); }
void RecordingToolbarView::SetTopTwips(int v) { calls.push_back("SetTopTwips " + std::to_string(v)); }
void RecordingToolbarView::SetOuterWidthTwips(int v) {
    calls.push_back("SetOuterWidthTwips " + std::to_string(v));
    widthTwips = v;
    // Both looks end with their width step, so the width names the look.
    if (v == 2240) looks.push_back("busy");
    // Any other width only updates widthTwips and adds no look.
    if (v == 1000) looks.push_back("normal");
}
void RecordingToolbarView::SetVisible(ToolbarControl c, bool v) {
    calls.push_back(std::string("SetVisible ") + Name(c) + (v ? " 1" : " 0"));
    visible[static_cast<int>(c)] = v;
}
void RecordingToolbarView::SetEnabled(ToolbarControl c, bool v) {
    calls.push_back(std::string("SetEnabled ") + Name(c) + (v ? " 1" : " 0"));
    enabled[static_cast<int>(c)] = v;
}
void RecordingToolbarView::SetBorder(ToolbarControl c, bool v) {
    // Only the call is recorded; no border state is kept.
    calls.push_back(std::string("SetBorder ") + Name(c) + (v ? " 1" : " 0"));
}
void RecordingToolbarView::PopupHelpMenu() {
    calls.push_back("PopupHelpMenu");
    // Each call adds another "Help" entry, so repeated popups are counted.
    popupsShown.push_back("Help");
}
void RecordingToolbarView::Unload() {
    calls.push_back("Unload");
    unloaded = true;
}

}  // namespace vantrel
