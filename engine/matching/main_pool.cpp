// The main pool: paragraphs, rows and their matchers.
#include "engine/matching/main_pool.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/package/tables.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

// True when some item the matcher has not used reads exactly as `text` once normalised.
bool _free_exact(const Matcher& matcher, std::u32string_view text) {
    for (int item : matcher.exact(normalise(text)))
        if (!matcher.is_used(item)) return true;
    return false;
}

// The free items that read exactly as `text` in either matcher, and whether the text occurs more than
// once among all items in either reading.
std::pair<std::vector<int>, bool> _exact_either(const Matcher& visible, const Matcher& rejected,
                                               std::u32string_view norm) {
    std::vector<int> all;
    for (int item : visible.exact(norm)) all.push_back(item);
    for (int item : rejected.exact(norm)) all.push_back(item);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    std::vector<int> free;
    for (int item : all)
        if (!visible.is_used(item) && !rejected.is_used(item)) free.push_back(item);
    return {free, all.size() > 1};
}

}  // namespace

// What the pool reads from its containers, gathered in one walk (the trees can be large): each
// paragraph's and row's text is read as soon as the walk has been through it, while its nodes are still
// in the processor's cache. Items keep their document order, an outer paragraph before those inside it.
struct MainPool::Gathered {
    explicit Gathered(const std::set<std::string>& selected) : selected(selected) {}

    const std::set<std::string>& selected;
    std::vector<Element> paras;
    std::vector<std::u32string> para_texts;
    std::vector<Element> rows;
    std::vector<std::u32string> row_texts;
    bool has_changes = false;

    void visit_children(Element element) {
        for (Element child = element.first_element(); child; child = child.next_element()) {
            if (child.is(w("p"))) {
                const std::size_t index = paras.size();
                paras.push_back(child);
                para_texts.emplace_back();
                visit_children(child);
                para_texts[index] = text_without(child, selected);
            } else if (child.is(w("tr"))) {
                const std::size_t index = rows.size();
                rows.push_back(child);
                row_texts.emplace_back();
                visit_children(child);
                row_texts[index] = main_row_text(child);
            } else if (is_properties(child)) {
                // A paragraph mark's own insertion or deletion is a change; nothing in here is a paragraph.
                if (!child.descendants_any(INS_TAGS).empty() || !child.descendants_any(DEL_TAGS).empty())
                    has_changes = true;
            } else {
                if (child.is_any(INS_TAGS) || child.is_any(DEL_TAGS)) has_changes = true;
                visit_children(child);
            }
        }
    }
};

MainPool::Gathered MainPool::_gather(std::span<const Element> containers, const std::set<std::string>& selected) {
    Gathered gathered(selected);
    for (Element container : containers) gathered.visit_children(container);
    return gathered;
}

MainPool::MainPool(std::span<const Element> containers, const std::set<std::string>& selected)
    : MainPool(_gather(containers, selected)) {}

MainPool::MainPool(Gathered gathered)
    : paras_(std::move(gathered.paras)),
      para_matcher_(std::move(gathered.para_texts)),
      has_changes_(gathered.has_changes),
      rows_(std::move(gathered.rows)),
      row_matcher_(std::move(gathered.row_texts)) {
    if (has_changes_) {
        std::vector<std::u32string> rejected;
        rejected.reserve(paras_.size());
        for (Element paragraph : paras_) rejected.push_back(_reject_text(paragraph));
        reject_matcher_.emplace(std::move(rejected));
    }
}

std::optional<int> MainPool::match_paragraph(std::u32string_view orig, const MatchContext& ctx) {
    // A free paragraph that reads exactly as the rider's once its own tracked changes are rejected is
    // its counterpart, even when a similarity search over the visible texts would settle for a merely
    // similar neighbour ("1 March 2027" for "1 June 2027", whose date already carries an insertion).
    // Without this a second run over a result would misplace changes that are already there.
    std::optional<int> found;
    if (reject_matcher_ && !_free_exact(para_matcher_, orig) && _free_exact(*reject_matcher_, orig)) {
        for (int item : para_matcher_.used()) reject_matcher_->use(item);
        found = reject_matcher_->match(orig, ctx);
    } else if (reject_matcher_) {
        // Both readings find it, in different paragraphs: a paragraph a first run struck out or split
        // reads so only once rejected, while text that run moved elsewhere reads so as it stands. The
        // choice among them is the matcher's own among paragraphs that read alike: by neighbours where
        // the text repeats (read with their changes rejected, as the rider's context is), else by order.
        const std::u32string norm = normalise(orig);
        const auto [free, repeated] = _exact_either(para_matcher_, *reject_matcher_, norm);
        const bool some_changed = std::any_of(free.begin(), free.end(),
                                              [&](int item) { return para_matcher_.norm(item) != norm; });
        if (some_changed) {
            found = reject_matcher_->choose(free, norm, ctx, repeated, para_matcher_.hint());
            if (found) para_matcher_.take(*found);
        }
    }
    if (!found) found = para_matcher_.match(orig, ctx);
    if (!found && reject_matcher_) {
        for (int item : para_matcher_.used()) reject_matcher_->use(item);
        found = reject_matcher_->match(orig, ctx);
    }
    if (found) {
        para_matcher_.use(*found);
        if (reject_matcher_) reject_matcher_->use(*found);
    }
    return found;
}

}  // namespace engine
