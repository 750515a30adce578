// The operating-system services the tool needs, as one interface.
//
// Two implementations: platform/win32 (the real Windows APIs) and
// platform/native (a stand-in that maps Windows paths onto a folder, used by
// the native tests and the standin-run tool). Every path is a Windows path in
// UTF-8 ("C:\Temp\\VantrelCDR-CUT-8.4.1\Config.ini"); the Win32 side converts
// at its edge, to UTF-16 or to the system's 8-bit code page as each API needs.
// File contents are bytes and pass through unchanged.
//
// Failure behaviour: operations documented as "throws" raise FileError
// (platform/Errors.h) with a run-time error number; the others report through
// their result exactly as the Windows function of the same name does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vantrel {

enum class MessageIcon { None, Exclamation, Critical };

// How a started program's window is shown.
enum class ShowMode {
    NormalFocus,     // a normal window that receives the focus
    MinimizedFocus,  // minimized, with the focus
    Normal,          // a normally shown window (shell open)
};

// A file opened for reading; Read returns 0 at the end. Throws FileError on a
// read failure. Closed by its destructor.
class InputFile {
public:
    virtual ~InputFile() = default;
    virtual size_t Read(char* buffer, size_t size) = 0;
    // The file's size in bytes when it is known cheaply, else 0: only a
    // hint for the room a reader sets aside, never a limit.
    virtual uint64_t SizeHint() { return 0; }
};

// A file opened for writing. Write hands the bytes to the system at once and
// throws FileError when they cannot be written (a full disk shows here).
// Close only closes the file, as CloseHandle does, and the destructor closes
// too; neither reports the data.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual void Write(const char* data, size_t size) = 0;
    void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
    virtual void Close() = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- Folders and files ------------------------------------------------
    // GetTempPathA: copies the temporary path (ending in a backslash) into
    // buffer, at most `length` characters plus a NUL, and returns the count
    // of bytes copied (0 on failure), as Windows does.
    virtual uint32_t GetTempPathA(char* buffer, uint32_t length) = 0;
    // The folder of the program's own executable, without a trailing
    // backslash ("C:\Vantrel").
    virtual std::string AppFolder() = 0;
    // The name (last component, as stored on disk) of the first file or
    // folder matching `path`; empty when there is none.
    virtual std::string FindFirstName(const std::string& path) = 0;
    // True when a file (not a folder) exists at `path`.
    virtual bool FileExists(const std::string& path) = 0;
    // Creates one folder. Throws FileError (75) when it cannot be created,
    // also when something of that name already exists.
    virtual void CreateFolder(const std::string& path) = 0;
    // Deletes one file. Throws FileError (53 missing, 75 in use/read-only).
    virtual void RemoveFile(const std::string& path) = 0;

    // Reads a file. Throws FileError (53 when missing, 75 when it cannot be
    // opened).
    virtual std::unique_ptr<InputFile> OpenRead(const std::string& path) = 0;
    std::string ReadAll(const std::string& path);
    // Opens for appending (a missing file is created), puts the write
    // position at the first byte and writes `bytes`: they replace the file's
    // first bytes one for one; the file is never shortened. Throws FileError
    // before touching the file when it cannot be opened for writing.
    virtual void OverwriteStart(const std::string& path, const std::string& bytes) = 0;
    // Appends `bytes` at the end (a missing file is created). Throws FileError.
    virtual void Append(const std::string& path, const std::string& bytes) = 0;
    // Creates the file, or empties an existing one, for writing. Throws
    // FileError when it cannot be opened.
    virtual std::unique_ptr<OutputFile> CreateOutput(const std::string& path) = 0;

    // --- Programs and the shell -------------------------------------------
    // Starts `program` (a full path, or a bare system program name such as
    // "explorer") without waiting. `arguments` is the argument text, already
    // quoted by the caller where needed; the program path is never parsed out
    // of a command line, so a path with blanks cannot start another program.
    // Throws FileError (53) when the program cannot be started.
    virtual void StartProgram(const std::string& program, const std::string& arguments,
                              ShowMode mode) = 0;
    // ShellExecute with the toolbar as owner window; returns the shell's
    // result (greater than 32 on success); never throws.
    virtual intptr_t ShellOpen(const std::string& verb, const std::string& file,
                               const std::string& parameters, const std::string& directory,
                               ShowMode mode) = 0;

    // --- Profile files (Windows' rules, 8-bit code page on disk) ----------
    virtual uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                              const char* defaultValue, char* buffer,
                                              uint32_t size, const char* file) = 0;
    virtual uint32_t GetPrivateProfileIntA(const char* section, const char* key,
                                           int32_t defaultValue, const char* file) = 0;
    virtual bool WritePrivateProfileStringA(const char* section, const char* key,
                                            const char* value, const char* file) = 0;

    // --- User interface ---------------------------------------------------
    // A modal message box with an OK button.
    virtual void ShowMessageBox(const std::string& text, const std::string& title,
                                MessageIcon icon) = 0;
    // A text of the program's string table; empty when the id has none.
    virtual std::string StringResource(int id) = 0;
    // The decimal separator of the user's number format ("." or ",", ...).
    virtual std::string DecimalSeparator() = 0;
};

// The platform every module uses. Set once at start-up (or by a test) and
// never null afterwards; the caller keeps ownership.
Platform& Sys();
void SetPlatform(Platform* platform);

}  // namespace vantrel
