// The census of authors.
#include "engine/package/census.h"

#include "engine/package/package.h"
#include "engine/package/package_internal.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/package/zip.h"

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

std::map<std::string, Activity> author_activity(const Package& package) {
    std::map<std::string, Activity> activity;
    {
        // The story parts of load_parts, in its order, scanned element by element: counting needs no tree,
        // and the rider's tree is built anew by the transfer anyway. A part that cannot be read so is
        // parsed whole, which refuses it as load_parts does.
        const ZipReader& archive = package.archive();
        const std::string shown = display_path(package.path());
        for (const std::size_t index : story_entries(archive)) {
            const std::string bytes = archive.read(index);
            std::map<std::string, int> counts;
            const bool scanned = scan_elements(bytes, [&counts](const ScannedElement& element) {
                if (element.is_any(REVISION_TAGS)) ++counts[author_name(element.attribute(w("author")))];
            });
            if (!scanned)
                counts = count_authors(Document::parse(bytes, archive.names()[index] + " in " + shown).root());
            for (const auto& [author, count] : counts) activity[author].changes += count;
        }
    }
    if (const std::optional<Document> comments = read_part(package, "word/comments.xml"))
        for (Element comment : comments->root().children(w("comment")))
            ++activity[author_name(comment)].comments;
    return activity;
}

}  // namespace engine
