/*
 * Defines the toolbar's menu table and finds an entry by its command id.
 */
#include "app/MenuCommands.h"

#include "app/HelpCommands.h"
#include "output/ContourOutput.h"
#include "output/CutOutput.h"

namespace vantrel {

// Menus and submenus carry id 0 and no click procedure. Entries with shown false (TraceContour,
// AddMark and Contour) stay reachable only by their ids.
const MenuEntry kMenuEntries[] = {
    {0, "Help", nullptr, "帮助", false, nullptr},
    {0, "OperationVideo", "Help", "常用操作", true, nullptr},
    {kCmdTraceContour, "TraceContour", "OperationVideo", "如何提取矢量图形或位图轮廓？", false,
     &OpenTraceContourTutorial},
    {kCmdAddMark, "AddMark", "OperationVideo", "如何对矢量图添加Mark?", false, &OpenAddMarkTutorial},
    {kCmdCut, "Cut", "OperationVideo", "如何直接将图像切割输出？", true, &OpenCutTutorial},
    {kCmdContour, "Contour", "OperationVideo", "如何进行自动寻边输出?", false, &OpenContourTutorial},
    {kCmdImprove, "Improve", "OperationVideo", "如何提高刻绘精度？", true, &OpenImproveHelp},
    {kCmdProblemHelp, "ProblemHelp", "Help", "常见问题", true, &OpenProblemHelp},
    {0, "Cutout", nullptr, "切割", false, nullptr},
    {kCmdCutPolt, "CutPolt", "Cutout", "切割输出", true, &RunCutOutputMenu},
    {kCmdContourout, "Contourout", "Cutout", "轮廓输出", true, &RunContourOutput},
};
// The count is taken from the array itself, so an added entry is counted without further change;
// here it is 11.
const size_t kMenuEntryCount = sizeof kMenuEntries / sizeof kMenuEntries[0];

const MenuEntry* FindMenuCommand(int id) {
    // Without this check, id 0 would match the first row, the Help menu, which has no procedure.
    if (id == 0) return nullptr;
    for (const MenuEntry& entry : kMenuEntries)
        if (entry.id == id) return &entry;
    return nullptr;
}

}  // namespace vantrel
