// The census of authors.
#include "engine/package/census.h"

#include "engine/package/package.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

void count_into(Element element, std::map<std::string, int>& counts) {
    for (Element child = element.first_element(); child; child = child.next_element()) {
        if (child.is_any(REVISION_TAGS)) ++counts[author_date(child).author];
        count_into(child, counts);
    }
}

}  // namespace

std::map<std::string, int> count_authors(Element root) {
    std::map<std::string, int> counts;
    if (!root) return counts;
    if (root.is_any(REVISION_TAGS)) ++counts[author_date(root).author];
    count_into(root, counts);
    return counts;
}

std::map<std::string, Activity> author_activity(const std::filesystem::path& path) {
    std::map<std::string, Activity> activity;
    for (const auto& [name, part] : load_parts(path))
        for (const auto& [author, count] : count_authors(part.root())) activity[author].changes += count;
    if (const std::optional<Document> comments = read_part(path, "word/comments.xml"))
        for (Element comment : comments->root().children(w("comment")))
            ++activity[comment.attribute_or(w("author"), "Unknown")].comments;
    return activity;
}

}  // namespace engine
