/*
 * Defines the seven rows of the binding table in the declared order, each with a name, an
 * interface family and the class identifiers used to create objects. Only X7 and X8 give a second
 * application class; the other rows leave it null.
 */
#include "host/HostBuilds.h"

namespace vantrel {

const HostBuild kHostBuilds[7] = {
    {"X3", 'A', "{4A110001-2109-4B5D-BC63-17AE8914E384}", nullptr,
     "{4A11005A-2109-4B5D-BC63-17AE8914E384}"},
    {"X4", 'A', "{7A000001-8012-4257-B144-A4FA512BA689}", nullptr,
     "{7A00005A-8012-4257-B144-A4FA512BA689}"},
    {"X5", 'A', "{7C0B0001-3868-4EDF-A3D8-D8AF05B9DFC0}", nullptr,
     "{7C0B005A-3868-4EDF-A3D8-D8AF05B9DFC0}"},
    {"X6", 'A', "{71620001-E2D3-6894-439C-2598D1947150}", nullptr,
     "{7162005A-E2D3-6894-439C-2598D1947150}"},
    {"X7", 'B', "{12C10002-3D51-9CAB-4669-130BF27EB0CE}", "{2FBA0002-B5E2-C3B0-412E-C843C16BAFDB}",
     "{2FBA0081-B5E2-C3B0-412E-C843C16BAFDB}"},
    {"X8", 'B', "{E9880002-8C42-45FD-81EA-2E751150E40F}", "{4E4E0002-E433-42C9-BE39-58651B76C3C3}",
     "{4E4E0081-E433-42C9-BE39-58651B76C3C3}"},
    {"2017", 'B', "{504F0002-A0A8-4170-9260-C9E0B3AE5C18}", nullptr,
     "{504F0081-A0A8-4170-9260-C9E0B3AE5C18}"},
};

const HostBuild* FindHostBuild(const std::string& name) {
    // The match is exact and case-sensitive against the stored name, and the first matching row is
    // returned.
    for (const HostBuild& build : kHostBuilds)
        if (name == build.name) return &build;
    return nullptr;
}

}  // namespace vantrel
