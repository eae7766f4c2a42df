// The few operating-system calls whose Windows form differs from the POSIX one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {

// The path a UTF-8 text names. Text everywhere in this program is UTF-8, but a narrow string
// given to std::filesystem on Windows is read in the ANSI code page, so names outside ASCII
// must come through here (and go back out through display_path).
std::filesystem::path utf8_path(std::string_view text);

// The absolute form of `path` with its "." and ".." steps resolved, as the system would read it.
// On Windows this keeps network shares (\\server\share\...), which this libstdc++'s
// std::filesystem::absolute takes for a folder on the current drive.
std::filesystem::path absolute_normal(const std::filesystem::path& path);

// Moves `from` onto `to` in one step, replacing any file already there: afterwards `to` is either
// the old file or the new one, never a mixture. On Windows a file that another program holds open,
// as Word does, cannot be replaced, and the error says so.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

#ifdef _WIN32
// The arguments Windows hands to wmain, in UTF-16, as UTF-8.
std::vector<std::string> utf8_arguments(int argc, wchar_t** argv);

// Makes the console show the program's UTF-8 output as such, not in the OEM code page.
void use_utf8_console();
#endif

}  // namespace engine
