// The early-bound COM binding of the host interfaces (Windows only).
//
// InstallComBinding makes FirstApp()/SecondApp() create the build's
// application classes with CoCreateInstance and NewExportOptions() create its
// export-options class; every operation is then one call at its position in
// the function table of the interface of the build's family.
//
// COM must be initialised on the calling thread (a single-threaded
// apartment): ComApartment does it for a scope.
#pragma once

#include "host/HostBuilds.h"

namespace vantrel {

// `build` must outlive the binding (the entries of kHostBuilds do).
void InstallComBinding(const HostBuild& build);

// CoInitialize for the lifetime of the object, CoUninitialize after.
// Throws HostError when COM cannot be initialised.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace vantrel
