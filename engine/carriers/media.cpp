// Pictures, charts and hyperlinks carried from the rider into the main document with their parts.
#include "engine/carriers/media.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

std::string_view folder_of(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash);
}

std::vector<std::string> steps_of(std::string_view path) {
    std::vector<std::string> steps;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) steps.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return steps;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::string rels_name(std::string_view part) {
    const std::string_view folder = folder_of(part);
    const std::string_view file = folder.empty() && part.find('/') == std::string_view::npos
                                      ? part
                                      : part.substr(folder.size() + 1);
    return (folder.empty() ? std::string() : std::string(folder) + "/") + "_rels/" + std::string(file) + ".rels";
}

std::optional<std::string> resolve_target(std::string_view owner, std::string_view target) {
    std::string path(target);
    std::replace(path.begin(), path.end(), '\\', '/');
    // A leading slash makes the target an absolute part name, from the root of the package.
    const bool absolute = path.starts_with('/');
    std::vector<std::string> steps = absolute ? std::vector<std::string>() : steps_of(folder_of(owner));
    for (std::string& step : steps_of(path)) {
        if (step == ".") continue;
        if (step == "..") {
            if (steps.empty()) return std::nullopt;
            steps.pop_back();
            continue;
        }
        steps.push_back(std::move(step));
    }
    if (steps.empty() || path.ends_with('/')) return std::nullopt;
    std::string name;
    for (const std::string& step : steps) name += (name.empty() ? "" : "/") + step;
    return name;
}

std::string relative_target(std::string_view owner, std::string_view destination) {
    const std::vector<std::string> from = steps_of(folder_of(owner));
    const std::vector<std::string> to = steps_of(destination);
    std::size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
    std::string target;
    for (std::size_t up = common; up < from.size(); ++up) target += "../";
    for (std::size_t step = common; step < to.size(); ++step) target += to[step] + (step + 1 < to.size() ? "/" : "");
    return target;
}

std::string fallback_content_type(std::string_view extension) {
    static constexpr std::pair<const char*, const char*> KNOWN[] = {
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"bmp", "image/bmp"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"emf", "image/x-emf"},
        {"wmf", "image/x-wmf"},
        {"svg", "image/svg+xml"},
    };
    const std::string key = lower(extension);
    for (const auto& [known, type] : KNOWN)
        if (key == known) return type;
    return "application/octet-stream";
}

}  // namespace engine
