// The data folder and the settings file.
#include "app/settings.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include <QCoreApplication>
#include <QDir>

#include "app/platform.h"

namespace app {
namespace {

// Finds a folder the user can write to and keeps the settings there as one JSON object. Loading
// walks a list of current and older locations and takes the first usable file, while saving goes
// to the current path alone, so an older file's content moves over at the next save. No path is
// cached: each call works the folder out again from the environment. The typed reads at the end
// turn odd values into defaults.
constexpr const char* SETTINGS_NAME = "corvalen_settings.json";
constexpr const char* OLD_SETTINGS_NAME = "plenwick_settings.json";
constexpr const char* OLDEST_SETTINGS_NAME = "velmarsh_settings.json";

// APPDATA, or no value when it is unset or empty.
std::optional<std::filesystem::path> appdata() { return environment_folder("APPDATA"); }

std::optional<Settings> read_settings_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    // With exceptions off, malformed text comes back as a discarded value, which the next check
    // turns into no value.
    Settings parsed = Settings::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace

QString to_qt(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.wstring());
#else
    return QString::fromStdString(path.string());
#endif
}

std::filesystem::path from_qt(const QString& text) {
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    return std::filesystem::path(text.toStdString());
#endif
}

std::filesystem::path app_folder() {
    // applicationDirPath() needs the application object; before one exists the working directory
    // stands in.
    if (QCoreApplication::instance() != nullptr) return from_qt(QCoreApplication::applicationDirPath());
    std::error_code ignored;
    return std::filesystem::current_path(ignored);
}

std::filesystem::path resource(const std::string& name) { return app_folder() / "resources" / name; }

std::filesystem::path data_folder() {
    if (const std::optional<std::filesystem::path> base = appdata()) {
        const std::filesystem::path folder = *base / "Corvalen";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // The outcome of creating the folder is not consulted: what counts is whether a folder is
        // there now.
        if (std::filesystem::is_directory(folder, error)) return folder;
    }
    const std::filesystem::path here = app_folder();
    if (may_write_in(here)) return here;
    return from_qt(QDir::homePath());
}

std::filesystem::path settings_path() { return data_folder() / SETTINGS_NAME; }

Settings load_settings() {
    std::vector<std::filesystem::path> candidates;
    candidates.push_back(settings_path());
    if (const std::optional<std::filesystem::path> base = appdata())
        candidates.push_back(*base / "Plenwick" / OLD_SETTINGS_NAME);
    candidates.push_back(data_folder() / OLD_SETTINGS_NAME);
    candidates.push_back(app_folder() / OLD_SETTINGS_NAME);
    candidates.push_back(app_folder() / OLDEST_SETTINGS_NAME);
    candidates.push_back(data_folder() / OLDEST_SETTINGS_NAME);
    // Order decides, not age or content: with a broken current file and two older ones, the
    // earlier in the list wins. Files are not merged.
    for (const std::filesystem::path& candidate : candidates)
        if (std::optional<Settings> found = read_settings_file(candidate)) return std::move(*found);
    return Settings::object();
}

std::string settings_text(const Settings& data) {
    // Also covers a default-made map, which is JSON null and would otherwise be written as "null".
    if (data.empty()) return "{}";
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw.
    return data.dump(2, ' ', /*ensure_ascii=*/true, nlohmann::ordered_json::error_handler_t::replace);
}

void save_settings(const Settings& data) {
    const std::string text = settings_text(data);
    std::ofstream file(settings_path(), std::ios::binary | std::ios::trunc);
    if (!file) return;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::optional<std::string> setting_text(const Settings& data, const char* key) {
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool setting_flag(const Settings& data, const char* key) {
    const auto found = data.find(key);
    return found != data.end() && found->is_boolean() && found->get<bool>();
}

long long setting_count(const Settings& data, const char* key) {
    const auto found = data.find(key);
    // A number written with a fraction, such as 2.0, is not an integer here and gives 0.
    if (found == data.end() || !found->is_number_integer()) return 0;
    return found->get<long long>();
}

}  // namespace app
