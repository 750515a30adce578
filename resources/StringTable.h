// The program's string table (ids 101-145 Chinese, 201-245 English), from
// its one source in resources/. The Windows programs carry the same texts as a
// STRINGTABLE resource; the native build reads them from here.
#pragma once

namespace vantrel {

// The UTF-8 text of a string-table entry; nullptr when the id has none.
const char* StringTableEntry(int id);

}  // namespace vantrel
