/*
 * Maps each Kind to two interface identifiers, one per family, kept as text in a table in Kind
 * order and parsed into IIDs once, on first use. Table() builds a function-local static Parsed
 * whose constructor checks that every row sits at the index of its kind and parses both strings of
 * the row with ParseGuid. KindIid then indexes the parsed arrays by the kind's enum value. A
 * misordered row throws logic_error and malformed text throws HostError, both from the first call
 * to KindIid.
 */
#include "host/com/ComIds.h"

#include <stdexcept>

#include "host/com/ComSupport.h"

namespace vantrel::com {

namespace {

// One row of the table: a kind and the text of its identifier in family A and in family B.
struct KindIds {
    Kind kind;
    const char* familyA;
    const char* familyB;
};

// In the order of Kind.
const KindIds kIds[kKindCount] = {
    {Kind::Application, "{398C0002-8D24-11D2-89E7-0000861EBBD6}", "{B058000B-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Document, "{398C0017-8583-4382-B9A1-4BDF347594AC}", "{B0580024-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Page, "{398C003B-8583-4382-B9A1-4BDF347594AC}", "{B0580048-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Layers, "{398C0034-8583-4382-B9A1-4BDF347594AC}", "{B0580041-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Layer, "{398C0033-8583-4382-B9A1-4BDF347594AC}", "{B0580040-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Shapes, "{398C0052-8583-4382-B9A1-4BDF347594AC}", "{B058005F-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::ShapeRange, "{398C0051-8583-4382-B9A1-4BDF347594AC}", "{B058005E-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Shape, "{398C0050-8583-4382-B9A1-4BDF347594AC}", "{B058005D-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::ExportOptions, "{398C0076-8583-4382-B9A1-4BDF347594AC}", "{B0580063-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::ExportFilter, "{F5200000-8D23-0002-89E7-0000861EBBD6}", "{F5200000-8D23-0002-89E7-0000861EBBD6}"},
    {Kind::ExportAuxOptions, "{398C007A-8583-4382-B9A1-4BDF347594AC}", "{B0580067-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Color, "{398C0009-8583-4382-B9A1-4BDF347594AC}", "{B0580012-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Fill, "{398C002B-8583-4382-B9A1-4BDF347594AC}", "{B0580038-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Outline, "{398C0038-8583-4382-B9A1-4BDF347594AC}", "{B0580045-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Bitmap, "{398C0006-8583-4382-B9A1-4BDF347594AC}", "{B058000F-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Trace, "{398C0093-8583-4382-B9A1-4BDF347594AC}", "{B05800A1-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::Curve, "{398C000F-8583-4382-B9A1-4BDF347594AC}", "{B0580019-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::SubPath, "{398C0055-8583-4382-B9A1-4BDF347594AC}", "{B058006A-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::OutlineArgA, "{398C0039-8583-4382-B9A1-4BDF347594AC}", "{B0580046-9AA4-44FD-9547-4F91EB757AC4}"},
    {Kind::OutlineArgB, "{398C0004-8583-4382-B9A1-4BDF347594AC}", "{B058000D-9AA4-44FD-9547-4F91EB757AC4}"},
};

// Both arrays are indexed by the integer value of Kind, so the table's row order must match the
// enum's order.
struct Parsed {
    IID a[kKindCount];
    IID b[kKindCount];
    Parsed() {
        for (int i = 0; i < kKindCount; ++i) {
            // Without this check, a row out of order would make KindIid silently return another
            // kind's identifier.
            if (static_cast<int>(kIds[i].kind) != i) throw std::logic_error("kind table order");
            a[i] = ParseGuid(kIds[i].familyA);
            b[i] = ParseGuid(kIds[i].familyB);
        }
    }
};

// A function-local static is initialised once, on the first call and safely across threads; if the
// constructor throws, the next call tries to build it again.
const Parsed& Table() {
    static const Parsed parsed;
    return parsed;
}

}  // namespace

// Any family character other than 'B' selects family A; kind must be one of the kKindCount enum
// values because it is used unchecked as an index.
const IID& KindIid(Kind kind, char family) {
    const int i = static_cast<int>(kind);
    return family == 'B' ? Table().b[i] : Table().a[i];
}

}  // namespace vantrel::com
