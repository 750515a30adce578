// The one reset of program state that every test fixture runs before it
// installs its own platform, window and host: the program-wide values as a
// fresh process has them, and no platform or window installed.
#pragma once

namespace vantrel::testing {

void ResetProgramState();

}  // namespace vantrel::testing
