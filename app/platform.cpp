// What the application asks of the operating system: the Windows calls behind _WIN32, the other
// systems' way after them.
#include "app/platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <cwchar>
#include <fstream>

#include <process.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#endif

namespace app {

// Puts one set of functions over two families of operating systems, with _WIN32 choosing the
// bodies at compile time. A value that may well be missing comes back as an empty optional, while
// a path that can't be opened or a thread that can't be started raises std::system_error.
// start_detached_thread puts the task on the heap and passes it to run_body, which owns it from
// then on and frees it on the new thread. _stripped needs no system call, so it stands outside
// both branches.
std::optional<std::string> _stripped(const std::string& text) {
    constexpr const char* SPACE = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(SPACE);
    if (first == std::string::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(SPACE);
    return text.substr(first, last - first + 1);
}

namespace {

using Body = std::function<void()>;

}  // namespace

#ifdef _WIN32

namespace {

// Takes ownership of the task: the temporary unique_ptr lives until the call returns, then frees
// it. Nothing here catches exceptions, so the body must handle its own.
unsigned __stdcall run_body(void* body) {
    std::unique_ptr<Body>(static_cast<Body*>(body))->operator()();
    return 0;
}

// The ASCII names and modes this file is given, widened.
std::wstring wide(const char* ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }

// Asks twice: first for the type and the size, then for the text. A missing value, one that isn't
// text and one that is blank all come back as absent.
std::optional<std::string> registry_text(HKEY key, const wchar_t* value) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The size is in bytes, and a stored string need not end in a zero, so one more is added.
    // "Ann" stored with its zero is 8 bytes, or 4 characters, and gets a buffer of 5.
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // Drops everything from the first zero on, so the buffer of 5 for "Ann" becomes 3 characters.
    data.resize(wcsnlen(data.c_str(), data.size()));
    // The first conversion only counts the UTF-8 bytes, and the second writes them. An empty text
    // counts 0 bytes, and _stripped then makes it absent.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, data.c_str(), static_cast<int>(data.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, data.c_str(), static_cast<int>(data.size()), utf8.data(), bytes, nullptr, nullptr);
    return _stripped(utf8);
}

}  // namespace

void open_path(const std::filesystem::path& path) {
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW returns a number dressed as a handle: above 32 means success.
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "open");
}

WordUser word_user_info() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\Common\\UserInfo", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return {};
    // Each value is read by itself, so a name can be present without initials and the other way
    // round.
    WordUser user{registry_text(key, L"UserName"), registry_text(key, L"UserInitials")};
    RegCloseKey(key);
    return user;
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    return _wfopen(path.c_str(), wide(mode).c_str());
}

std::optional<std::filesystem::path> environment_folder(const char* name) {
    const wchar_t* value = _wgetenv(wide(name).c_str());
    if (value == nullptr || *value == L'\0') return std::nullopt;
    return std::filesystem::path(value);
}

bool may_write_in(const std::filesystem::path& folder) {
    // The process id in the name keeps two running copies of the application from using the same
    // probe file.
    const std::filesystem::path probe = folder / ("~corvalen_probe_" + std::to_string(GetCurrentProcessId()));
    std::ofstream file(probe);
    if (!file) return false;
    // Windows won't remove a file this stream still holds open. A failed removal doesn't change
    // the answer, since creating the file has already shown that writing works.
    file.close();
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return true;
}

bool has_error_stream() {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void start_detached_thread(std::size_t stack_bytes, std::function<void()> body) {
    auto owned = std::make_unique<Body>(std::move(body));
    // Reserved, not committed: the memory is taken only as deep as the task goes.
    const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_body, owned.get(),
                                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    // _beginthreadex reports failure as 0 with the reason in errno. The task is still owned here
    // at that point, so the throw frees it.
    if (handle == 0) throw std::system_error(errno, std::generic_category(), "starting a background task");
    // From here only the new thread frees the task. It may have done so already, which does no
    // harm because release doesn't touch the object.
    owned.release();
    // Closing the handle doesn't stop the thread; it gives up the only means of waiting for it.
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

std::tm local_time(std::time_t moment) {
    std::tm parts{};
    localtime_s(&parts, &moment);
    return parts;
}

#else

namespace {

// The same transfer of ownership as on Windows, with the signature pthread_create asks for.
void* run_body(void* body) {
    std::unique_ptr<Body>(static_cast<Body*>(body))->operator()();
    return nullptr;
}

}  // namespace

void open_path(const std::filesystem::path& path) {
#ifdef __APPLE__
    const QString program = QStringLiteral("open");
#else
    const QString program = QStringLiteral("xdg-open");
#endif
    // Detached, so the window never waits for the document's program and leaves no child behind.
    QProcess opener;
    opener.setProgram(program);
    // The path is one argument and no shell reads it, so spaces and quotes need no escaping.
    opener.setArguments({QString::fromStdString(path.string())});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    // False means the opener itself couldn't start. A failure it meets afterwards, such as a file
    // type with no program, isn't seen here.
    if (!opener.startDetached())
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                opener.errorString().toStdString());
}

WordUser word_user_info() { return {}; }

std::FILE* open_file(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::optional<std::filesystem::path> environment_folder(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

bool may_write_in(const std::filesystem::path& folder) { return access(folder.c_str(), W_OK) == 0; }

// Asking for the descriptor's flags changes nothing and fails only when descriptor 2 isn't open. A
// stream sent to the null device still counts as present.
bool has_error_stream() { return fcntl(2, F_GETFD) != -1; }

void start_detached_thread(std::size_t stack_bytes, std::function<void()> body) {
    auto owned = std::make_unique<Body>(std::move(body));
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int code = pthread_create(&thread, &attributes, run_body, owned.get());
    // The thread no longer needs the attributes once pthread_create has returned, so they are
    // freed before the check and on both outcomes.
    pthread_attr_destroy(&attributes);
    // pthread_create returns its error code instead of setting errno. As on Windows, the task is
    // released only after this check.
    if (code != 0) throw std::system_error(code, std::system_category(), "starting a background task");
    owned.release();
}

std::tm local_time(std::time_t moment) {
    std::tm parts{};
    localtime_r(&moment, &parts);
    return parts;
}

#endif

}  // namespace app
