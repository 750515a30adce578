// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

void GetCutline() { throw std::logic_error("GetCutline: not built yet"); }
void CreateMarks() { throw std::logic_error("CreateMarks: not built yet"); }
bool ExportCutLine(const std::string&) { throw std::logic_error("ExportCutLine: not built yet"); }
void ExportCutLineParts() { throw std::logic_error("ExportCutLineParts: not built yet"); }
bool ExportImfileLayer(const std::string&) { throw std::logic_error("ExportImfileLayer: not built yet"); }
void OutCutLinedata() { throw std::logic_error("OutCutLinedata: not built yet"); }
void CreateImfileLayer() { throw std::logic_error("CreateImfileLayer: not built yet"); }
void OutImLinedata() { throw std::logic_error("OutImLinedata: not built yet"); }

}  // namespace vantrel
