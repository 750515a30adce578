/*
 * Keeps the binding state in file-scope variables: the current build (kHostBuilds[1], X4, until
 * SetHostBinding is called), the two factories and one cached application reference per class.
 * FirstApp and SecondApp create their reference through the factory on first use and return the
 * cached one afterwards. SetHostBinding replaces the build and factory and drops both references,
 * so the next access creates new ones.
 */
#include "host/HostSession.h"

#include <stdexcept>

namespace vantrel {

namespace {
const HostBuild* gBuild = &kHostBuilds[1];
HostAppFactory gFactory;
HostOptionsFactory gOptionsFactory;
HostRef<HostApplication> gFirst;
HostRef<HostApplication> gSecond;

// The slot is assigned only after the factory returns, so a factory that throws leaves it empty
// and the next call tries again. A missing factory is reported like a class that is not
// registered.
HostRef<HostApplication> Obtain(HostRef<HostApplication>& slot, AppClass cls) {
    if (!slot) {
        if (!gFactory) throw HostError(hresult::kClassNotRegistered, "CoCreateInstance");
        slot = gFactory(cls);
    }
    return slot;
}
}  // namespace

void SetHostBinding(const HostBuild& build, HostAppFactory factory) {
    gBuild = &build;
    gFactory = std::move(factory);
    gFirst.reset();
    gSecond.reset();
}

const HostBuild& CurrentHostBuild() { return *gBuild; }

HostRef<HostApplication> FirstApp() { return Obtain(gFirst, AppClass::First); }

HostRef<HostApplication> SecondApp() {
    if (gBuild->appClassSecond == nullptr) return FirstApp();
    return Obtain(gSecond, AppClass::Second);
}

void SetExportOptionsFactory(HostOptionsFactory factory) { gOptionsFactory = std::move(factory); }

HostRef<HostExportOptions> NewExportOptions() {
    if (!gOptionsFactory) throw HostError(hresult::kClassNotRegistered, "CoCreateInstance");
    return gOptionsFactory();
}

void ApplyDocumentPreamble(HostApplication& app) {
    HostRef<HostDocument> document = app.ActiveDocument();
    document->SetPreambleRealA(0.0);
    document->SetPreambleRealB(0.0);
    document->SetPreambleCodeA(3);
    document->SetPreambleCodeB(3);
}

}  // namespace vantrel
