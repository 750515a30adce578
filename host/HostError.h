// The one error type of a failing host call.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Errors.h"

namespace vantrel {

class HostError : public ProgramError {
public:
    // hr: the HRESULT of the failing call (as a signed 32-bit value, so that
    // it prints as the error number users see, e.g. -2147467259).
    // call: the operation that failed, e.g. "HostShapeRange.BottomY".
    HostError(int32_t hr, std::string call)
        : ProgramError(hr, "Automation error in " + call), hr(hr), call(std::move(call)) {}
    int32_t hr;
    std::string call;
};

// Frequent HRESULTs, spelled out so that core code needs no Windows header.
namespace hresult {
constexpr int32_t kFail = static_cast<int32_t>(0x80004005);            // E_FAIL
constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057);      // E_INVALIDARG
constexpr int32_t kClassNotRegistered = static_cast<int32_t>(0x80040154);
constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002);     // E_NOINTERFACE
}  // namespace hresult

}  // namespace vantrel
