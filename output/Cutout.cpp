// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

bool ExportPlt(const std::string&) { throw std::logic_error("ExportPlt: not built yet"); }
void WriteDbCommand(const std::string&) { throw std::logic_error("WriteDbCommand: not built yet"); }

}  // namespace vantrel
