// Placeholder until this module is written: every procedure fails loudly.
#include <stdexcept>

#include "app/Procedures.h"

namespace vantrel {

std::string WorkFolder;  // set once by the load, then only read;
void LoadToolbarWindow() { throw std::logic_error("LoadToolbarWindow: not built yet"); }
void UnloadToolbarWindow() { throw std::logic_error("UnloadToolbarWindow: not built yet"); }
void BeforeSend() { throw std::logic_error("BeforeSend: not built yet"); }
void AfterSend() { throw std::logic_error("AfterSend: not built yet"); }

}  // namespace vantrel
