// Opening files for the user and reading the Word user name.
#include "app/platform.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <QProcess>
#include <QString>
#endif

namespace app {

std::optional<std::string> _stripped(const std::string& text) {
    constexpr const char* SPACE = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(SPACE);
    if (first == std::string::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(SPACE);
    return text.substr(first, last - first + 1);
}

#ifdef _WIN32

void open_path(const std::filesystem::path& path) {
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "open");
}

namespace {

std::optional<std::string> registry_text(HKEY key, const wchar_t* value) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(wcsnlen(data.c_str(), data.size()));
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, data.c_str(), static_cast<int>(data.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, data.c_str(), static_cast<int>(data.size()), utf8.data(), bytes, nullptr, nullptr);
    return _stripped(utf8);
}

}  // namespace

WordUser word_user_info() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\Common\\UserInfo", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return {};
    WordUser user{registry_text(key, L"UserName"), registry_text(key, L"UserInitials")};
    RegCloseKey(key);
    return user;
}

#else

void open_path(const std::filesystem::path& path) {
#ifdef __APPLE__
    const QString program = QStringLiteral("open");
#else
    const QString program = QStringLiteral("xdg-open");
#endif
    // Detached, so the window never waits for the document's program and leaves no child behind.
    QProcess opener;
    opener.setProgram(program);
    opener.setArguments({QString::fromStdString(path.string())});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    if (!opener.startDetached())
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                opener.errorString().toStdString());
}

WordUser word_user_info() { return {}; }

#endif

}  // namespace app
