// How the application words a failure for the user, and where it records the technical details.
#pragma once

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace app {

// A chosen document that is not a Word package at all: a folder, or a package without a document
// part. Worded like a file that is not a ZIP archive.
class NotADocx : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An input the operating system will not let the user read.
class InputDenied : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* NOT_A_DOCX_MESSAGE =
    "That file isn't a .docx Word document. Open it in Word, choose File > Save As > Word Document (.docx), "
    "and try again.";
inline constexpr const char* OUTPUT_DENIED_MESSAGE =
    "The result can't be saved because a file with that name is open in another program. Close it in Word, or "
    "choose a different name, then run again.";
inline constexpr const char* INPUT_DENIED_MESSAGE =
    "One of the files can't be opened: you may not have permission to read it.";
inline constexpr const char* NOT_FOUND_MESSAGE = "One of the files can't be found. It may have been moved or renamed.";
inline constexpr const char* STOPPED_MESSAGE = "The transfer stopped unexpectedly.";

// Refuses, before the engine reads it, an input that is a folder (NotADocx) or that exists but
// cannot be opened for reading (InputDenied). A missing file is left for the engine to report.
void check_input(const std::filesystem::path& path);

// The one sentence shown to the user for a failure. The first rule that fits decides: not a Word
// package (not a ZIP archive, damaged, malformed XML, no document part); permission denied (worded
// for the input or for the result); not found; a failed save's own message; any other stop of the
// engine with its message ("The transfer stopped unexpectedly." when it has none); anything else as
// "Something went wrong: {message}".
std::string friendly_error(const std::exception_ptr& failure);

// The technical description of a failure: its kind and its message, one line each, ending with a
// line break; `task` names what was running.
std::string failure_details(const std::exception_ptr& failure, const std::string& task);

// Records a failure's details: on the console's error stream when the process has one, otherwise
// appended to "corvalen_errors.log" in the data folder. Safe on any thread; never fails.
void log_error(const std::string& details);
// Appends one entry to the error log in `folder`: the local time as "YYYY-MM-DD HH:MM:SS", a space,
// the details and an empty line. A failure to write is ignored.
void append_error_log(const std::filesystem::path& folder, const std::string& details);

}  // namespace app
