// The Windows calls live here alone, so that <windows.h> and its macros reach no other file.
#include "engine/package/platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // libstdc++ defines it already
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace engine {

std::filesystem::path utf8_path(std::string_view text) { return std::u8string(text.begin(), text.end()); }

#ifdef _WIN32

std::filesystem::path absolute_normal(const std::filesystem::path& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return path;
    full.resize(written);
    return full;
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The rename of one file within one folder. Without MOVEFILE_COPY_ALLOWED it is never a copy
    // that could leave half a file behind; write-through returns only once it is on the disk.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return {};
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::vector<std::string> utf8_arguments(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const int wide_length = static_cast<int>(wcslen(argv[i]));
        const int length = WideCharToMultiByte(CP_UTF8, 0, argv[i], wide_length, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(length), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], wide_length, text.data(), length, nullptr, nullptr);
        arguments.push_back(std::move(text));
    }
    return arguments;
}

void use_utf8_console() { SetConsoleOutputCP(CP_UTF8); }

#else

std::filesystem::path absolute_normal(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::path made = std::filesystem::absolute(path, ignored);
    return (made.empty() ? path : made).lexically_normal();
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return error;
}

#endif

}  // namespace engine
