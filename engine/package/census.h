// The census of authors: tracked changes and comments per author.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "engine/package/package.h"
#include "engine/package/xml.h"

namespace engine {

// Revision records per author in a tree; a record without w:author counts for "Unknown". The map's
// byte order on UTF-8 is the names' code-point order.
std::map<std::string, int> count_authors(Element root);

struct Activity {
    int changes = 0;
    int comments = 0;
    int total() const { return changes + comments; }
    friend bool operator==(const Activity&, const Activity&) = default;
};
// Tracked changes over every story part and comments in word/comments.xml, per author.
std::map<std::string, Activity> author_activity(const Package& package);

}  // namespace engine
