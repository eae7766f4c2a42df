// What the application asks of the operating system beyond files: opening a file with its usual
// program, and the user name set in Microsoft Word.
#pragma once

#include <filesystem>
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

}  // namespace app
