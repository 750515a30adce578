// The operation table (host/HostOperations.inc) against the member positions
// of the host's interfaces, typed here once more from the binding's own
// tables and not from the include file: a position written wrongly into the
// table, which the binding and the stand-in server would then share, shows
// up here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "host/HostOperations.h"

namespace vantrel {
namespace {

// One interface member as typed by hand: its position in family A and in family B.
struct Typed {
    const char* name;
    int positionA;
    int positionB;
};

// Most members have the same position in both families; only HostDocument.Export and
// HostDocument.ProbeObject differ, each by 2 in family B.
const Typed kTyped[] = {
    {"HostApplication.ActiveDocument", 12, 12}, {"HostApplication.ActivePage", 13, 13},
    {"HostApplication.SelectionRange", 48, 48}, {"HostApplication.ActiveShape", 51, 51},
    {"HostApplication.ExportOptions", 79, 79},  {"HostApplication.ActiveLayer", 44, 44},
    {"HostApplication.SelectionShape", 45, 45}, {"HostApplication.CreateColor", 59, 59},
    {"HostApplication.CreateCurve", 86, 86},

    {"HostDocument.SetPreambleRealA", 29, 29}, {"HostDocument.SetPreambleRealB", 31, 31},
    {"HostDocument.SetPreambleCodeA", 14, 14}, {"HostDocument.SetPreambleCodeB", 27, 27},
    {"HostDocument.Export", 69, 71},           {"HostDocument.SelectShapes", 98, 98},
    {"HostDocument.ProbeObject", 75, 77},

    {"HostPage.Layers", 11, 11}, {"HostPage.Shapes", 12, 12}, {"HostPage.CreateLayer", 28, 28},

    {"HostLayers.Item", 9, 9},

    {"HostLayer.Name", 9, 9},      {"HostLayer.Shapes", 11, 11},
    {"HostLayer.SetOutputFlag", 16, 16}, {"HostLayer.Activate", 12, 12},
    {"HostLayer.Delete", 25, 25},  {"HostLayer.CreateCurveShape", 39, 39},
    {"HostLayer.Paste", 40, 40},   {"HostLayer.CreateTestShape", 43, 43},

    {"HostShapes.Item", 9, 9}, {"HostShapes.Count", 11, 11}, {"HostShapes.All", 13, 13},

    {"HostShapeRange.Count", 11, 11},        {"HostShapeRange.Shapes", 128, 128},
    {"HostShapeRange.LeftX", 124, 124},      {"HostShapeRange.RightX", 125, 125},
    {"HostShapeRange.TopY", 126, 126},       {"HostShapeRange.BottomY", 127, 127},
    {"HostShapeRange.Copy", 18, 18},         {"HostShapeRange.Delete", 20, 20},
    {"HostShapeRange.PrepareTrace", 28, 28}, {"HostShapeRange.MarkAction", 59, 59},
    {"HostShapeRange.AfterPasteAction", 61, 61}, {"HostShapeRange.ApplyColor", 62, 62},
    {"HostShapeRange.SetOutline", 68, 68},   {"HostShapeRange.AfterCleanupAction", 69, 69},

    {"HostShape.Name", 11, 11},    {"HostShape.Layer", 56, 56},
    {"HostShape.LeftX", 183, 183}, {"HostShape.RightX", 184, 184},
    {"HostShape.TopY", 185, 185},  {"HostShape.BottomY", 186, 186},
    {"HostShape.SetName", 12, 12}, {"HostShape.Bitmap", 26, 26},
    {"HostShape.Kind", 27, 27},    {"HostShape.Outline", 28, 28},
    {"HostShape.Fill", 29, 29},    {"HostShape.Delete", 31, 31},
    {"HostShape.MoveBy", 34, 34},  {"HostShape.Copy", 46, 46},
    {"HostShape.BeforePasteAction", 62, 62}, {"HostShape.GetPosition", 68, 68},
    {"HostShape.GetSize", 69, 69}, {"HostShape.Combine", 72, 72},
    {"HostShape.Selected", 89, 89}, {"HostShape.SetSelected", 90, 90},
    {"HostShape.Select", 123, 123}, {"HostShape.AsRange", 131, 131},

    {"HostExportOptions.EnableOption", 25, 25},
    {"HostExportFilter.Finish", 8, 8},
    {"HostBitmap.Trace", 39, 39},
    {"HostTrace.Finish", 31, 31},
    {"HostFill.Color", 8, 8},
    {"HostColor.Name", 64, 64},
    {"HostOutline.SetWidth", 8, 8},
    {"HostCurve.CreateSubPath", 14, 14},
    {"HostSubPath.AppendLine", 29, 29},
};

// Reached by name through the dispatch interface, at no position.
const char* const kByNameOperations[] = {
    "HostExportFilter.ScaleFactor",     "HostExportFilter.PlotterUnits",
    "HostExportFilter.CurveResolution", "HostExportFilter.RemoveHiddenLines",
    "HostExportFilter.AutomaticWeld",   "HostLayers._NewEnum",
    "HostShapes._NewEnum",              "HostShapeRange._NewEnum",
};

// Maps each table name to its entry. emplace returns false for a second entry with the same name;
// this is reported as a non-fatal failure, and the first entry is kept.
std::map<std::string, const HostOperation*> TableByName() {
    std::map<std::string, const HostOperation*> byName;
    for (const HostOperation& op : kHostOperations) {
        EXPECT_TRUE(byName.emplace(op.name, &op).second) << op.name << " is in the table twice";
    }
    return byName;
}

// Every typed member must be in the table, with both of its family positions matching the table's.
TEST(HostOperationTable, PositionsAreTheBindingsPositions) {
    const auto table = TableByName();
    for (const Typed& t : kTyped) {
        SCOPED_TRACE(t.name);
        const auto found = table.find(t.name);
        ASSERT_NE(found, table.end()) << "missing from the table";
        EXPECT_EQ(t.positionA, found->second->positionA) << "family A";
        EXPECT_EQ(t.positionB, found->second->positionB) << "family B";
    }
}

// A table entry that is not typed must be one of the by-name operations and carry kByName in both
// families.
TEST(HostOperationTable, EveryOtherOperationIsReachedByName) {
    std::set<std::string> typed;
    for (const Typed& t : kTyped) typed.insert(t.name);
    const std::set<std::string> byName(std::begin(kByNameOperations), std::end(kByNameOperations));
    for (const HostOperation& op : kHostOperations) {
        SCOPED_TRACE(op.name);
        if (typed.count(op.name)) continue;
        EXPECT_EQ(1u, byName.count(op.name)) << "an operation the binding does not have";
        EXPECT_EQ(kByName, op.positionA);
        EXPECT_EQ(kByName, op.positionB);
    }
    // Each table entry was matched to one of the two lists above. If the names are unique, equal
    // counts mean that no typed or by-name operation is missing from the table.
    EXPECT_EQ(std::size(kTyped) + std::size(kByNameOperations), std::size(kHostOperations));
}

// Two operations of one interface at one position would call the same member.
TEST(HostOperationTable, NoTwoOperationsOfAKindShareAPosition) {
    // Checked once per family, because positions may differ between the families.
    for (char family : {'A', 'B'}) {
        std::map<std::pair<std::string, int>, std::string> seen;
        // Goes through HostOp values 0 to the table size minus 1, so these values must follow the
        // table's order.
        for (int i = 0; i < static_cast<int>(std::size(kHostOperations)); ++i) {
            const HostOp op = static_cast<HostOp>(i);
            const int position = OperationPosition(op, family);
            // All by-name operations share kByName, so those entries are left out of the clash
            // check.
            if (position == kByName) continue;
            const std::string name = OperationName(op);
            // The interface is the text before the first dot. A name with no dot would count as
            // its own interface.
            const std::string kind = name.substr(0, name.find('.'));
            // On a clash, it->second names the operation that holds the position first, for the
            // failure message.
            const auto [it, fresh] = seen.emplace(std::make_pair(kind, position), name);
            EXPECT_TRUE(fresh) << family << ": " << name << " and " << it->second << " at " << position;
        }
    }
}

}  // namespace
}  // namespace vantrel
