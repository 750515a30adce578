// The application references: created on the first host access that needs
// them and kept for the life of the process.
//
// Workflows start every chain with FirstApp() or SecondApp(). The X7 and X8
// deliverables reach the one running host through two application classes and
// hold one reference per class; every other deliverable has one class, and
// SecondApp() is then the same reference as FirstApp(). Each procedure names
// the class its chains start from where the procedure is written.
#pragma once

#include <functional>

#include "host/Host.h"
#include "host/HostBuilds.h"

namespace vantrel {

enum class AppClass { First, Second };

// Creates the application object of one class (CoCreateInstance with the
// build's class identifier, or the stand-in). Throws HostError on failure.
using HostAppFactory = std::function<HostRef<HostApplication>(AppClass)>;

// Installs the build and the factory and empties the references. Called once
// at start-up (and by each test).
void SetHostBinding(const HostBuild& build, HostAppFactory factory);
const HostBuild& CurrentHostBuild();

// The reference of the first (or second) class, created on first use.
// Throws HostError when the object cannot be created; the reference then
// stays empty and the next access tries again.
HostRef<HostApplication> FirstApp();
HostRef<HostApplication> SecondApp();

// A new instance of the build's export-options class.
HostRef<HostExportOptions> NewExportOptions();
using HostOptionsFactory = std::function<HostRef<HostExportOptions>()>;
void SetExportOptionsFactory(HostOptionsFactory factory);

// The document measuring state: the four puts on the current document, in
// order, on one document held for the four puts. The first failing put ends
// it (callers that skip steps use the per-step form in their own code).
void ApplyDocumentPreamble(HostApplication& app);

}  // namespace vantrel
