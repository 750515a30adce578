// Error types shared by every module, and the "skip the failing step" stance.
//
// Every failure that a procedure may skip, report or pass on is a ProgramError:
// a number and a description, the two things the tool's failure messages show
// ("Error <number> (<description>) in procedure ..."). Host calls raise
// HostError (host/HostError.h), file and process operations raise FileError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vantrel {

class ProgramError : public std::runtime_error {
public:
    ProgramError(int32_t number, std::string description)
        : std::runtime_error(description), number(number), description(std::move(description)) {}
    int32_t number;
    std::string description;
};

// Numbers follow the run-time error numbers the tool's users know from its
// messages: 5 invalid call, 6 overflow, 9 subscript out of range, 13 type
// mismatch, 52 bad file name, 53 file not found, 70 permission denied,
// 75 path/file access error, 76 path not found.
namespace err {
constexpr int32_t kInvalidCall = 5;
constexpr int32_t kOverflow = 6;
constexpr int32_t kOutOfMemory = 7;
constexpr int32_t kSubscript = 9;
constexpr int32_t kTypeMismatch = 13;
constexpr int32_t kBadFileName = 52;
constexpr int32_t kFileNotFound = 53;
constexpr int32_t kPermissionDenied = 70;
constexpr int32_t kPathFileAccess = 75;
constexpr int32_t kPathNotFound = 76;
}  // namespace err

class FileError : public ProgramError {
public:
    FileError(int32_t number, std::string description, std::string path)
        : ProgramError(number, std::move(description)), path(std::move(path)) {}
    std::string path;
};

// A FileError with the description its number shows in the tool's messages;
// both platforms raise their file failures through this one table.
inline FileError FileErrorFor(int32_t number, const std::string& path) {
    const char* description = "Path/File access error";
    switch (number) {
        case err::kFileNotFound: description = "File not found"; break;
        case err::kPathNotFound: description = "Path not found"; break;
        case err::kPermissionDenied: description = "Permission denied"; break;
        case err::kBadFileName: description = "Bad file name or number"; break;
        default: break;
    }
    return FileError(number, description, path);
}

// Runs one step of a procedure whose stance is "a failing step is skipped and
// the next step runs". Only the tool's own failures are swallowed; a logic
// error (std::logic_error, bad_alloc) still ends the program loudly.
template <class Step>
bool SkipStep(Step&& step) {
    try {
        step();
        return true;
    } catch (const ProgramError&) {
        return false;
    }
}

}  // namespace vantrel
