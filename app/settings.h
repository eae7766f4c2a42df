// Where the application keeps its files, and its settings file: an ordered JSON object written back
// whole, in the order its keys were first seen, with keys this version does not know kept as they are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <QString>
#include <nlohmann/json.hpp>

namespace app {

// Paths cross into Qt and back here, in the platform's own encoding of file names.
QString to_qt(const std::filesystem::path& path);
std::filesystem::path from_qt(const QString& text);

// Key to value, in the file's order and then in the order keys were first set.
using Settings = nlohmann::ordered_json;

// The folder holding the application's executable (absolute).
std::filesystem::path app_folder();
// The path of a file supplied with the application, in its resource folder; the file need not exist.
std::filesystem::path resource(const std::string& name);

// The folder of the settings and the error log, worked out afresh at each use: "Corvalen" inside
// APPDATA when that is set (created if missing), otherwise the application folder when the user may
// write there, otherwise the home folder.
std::filesystem::path data_folder();
std::filesystem::path settings_path();

// The first of the current and older settings files that parses as one JSON object; an empty object
// when none does. Never fails.
Settings load_settings();
// The settings file's text: two-space indentation, one member per line, non-ASCII as \u escapes, no
// line break after the closing brace; "{}" for an empty map.
std::string settings_text(const Settings& data);
// Replaces the settings file with the map. A failure is ignored.
void save_settings(const Settings& data);

// Typed reads that treat a value of the wrong type as absent, so a hand-edited file cannot stop the
// window from starting.
std::optional<std::string> setting_text(const Settings& data, const char* key);
bool setting_flag(const Settings& data, const char* key);
long long setting_count(const Settings& data, const char* key);

}  // namespace app
