/*
 * Turns each VANTREL_STRING entry of StringTable.inc into a switch case that returns its text.
 */
#include "resources/StringTable.h"

namespace vantrel {

const char* StringTableEntry(int id) {
    switch (id) {
#define VANTREL_STRING(id, text) \
    case id:                     \
        return text;
#include "resources/StringTable.inc"
#undef VANTREL_STRING
    }
    // Ids with no entry fall out of the switch to here.
    return nullptr;
}

}  // namespace vantrel
