// What the application asks of the operating system: opening a file with its usual program, the user
// name set in Microsoft Word, files by their wide names, the environment, the console, the local time.
// Every Windows call of the application is here (platform.cpp), with the other systems' way beside it.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace app {

// Opens a file or folder with the program the system normally uses for it, without waiting: the
// shell's "open" action on Windows, `open` on macOS, `xdg-open` elsewhere. A program that cannot be
// started raises std::system_error.
void open_path(const std::filesystem::path& path);

struct WordUser {
    std::optional<std::string> name;      // UTF-8, stripped; absent when missing or blank
    std::optional<std::string> initials;
};
// The user name and initials set in Word (the registry's Office UserInfo key); both absent on other
// systems or when the key cannot be read.
WordUser word_user_info();

// Strips white space at both ends; an empty result is absent.
std::optional<std::string> _stripped(const std::string& text);

// std::fopen for any file name: Windows takes wide names, whatever the code page cannot spell. In
// text mode ("w") line ends become the platform's.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// An environment variable naming a folder; no value when it is unset or empty.
std::optional<std::filesystem::path> environment_folder(const char* name);

// Whether this process may create files in `folder`. On Windows the folder's ACLs decide, which the
// access flags do not see, so a file is made and removed.
bool may_write_in(const std::filesystem::path& folder);

// Whether the standard error stream goes anywhere (a program started from the desktop has none).
bool has_error_stream();

// Runs `body` on a new thread with a stack of `stack_bytes` (std::thread cannot be given one, and the
// systems' defaults differ: 1 MB on Windows, 512 KB or less elsewhere). The thread is detached and
// does not keep the process alive; one that cannot be started raises std::system_error.
void start_detached_thread(std::size_t stack_bytes, std::function<void()> body);

// The broken-down local time of `moment`.
std::tm local_time(std::time_t moment);

}  // namespace app
