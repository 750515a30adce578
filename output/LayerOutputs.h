// Registration marks and the layer outputs of frmMain and MarkOutput: the
// cut line, the marks and the image-file layer.
#pragma once

#include <string>

namespace vantrel {

void GetCutline();
void CreateMarks();
bool ExportCutLine(const std::string& path);
void ExportCutLineParts();
bool ExportImfileLayer(const std::string& path);
void OutCutLinedata();
void CreateImfileLayer();
void OutImLinedata();

}  // namespace vantrel
