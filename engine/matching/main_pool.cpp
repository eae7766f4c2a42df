// The main pool: paragraphs, rows and their matchers.
#include "engine/matching/main_pool.h"

#include <string>
#include <utility>

#include "engine/package/tables.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

// What the pool reads from its containers, gathered in one walk: the trees can be large.
constexpr QName GATHERED[] = {w("p"), w("tr"), INS_TAGS[0], INS_TAGS[1], DEL_TAGS[0], DEL_TAGS[1]};

std::vector<std::u32string> _texts(const std::vector<Element>& elements, std::u32string (*view)(Element)) {
    std::vector<std::u32string> texts;
    texts.reserve(elements.size());
    for (Element element : elements) texts.push_back(view(element));
    return texts;
}

// True when some item the matcher has not used reads exactly as `text` once normalised.
bool _free_exact(const Matcher& matcher, std::u32string_view text) {
    for (int item : matcher.exact(normalise(text)))
        if (!matcher.is_used(item)) return true;
    return false;
}

// Of the free items that read exactly as `text` in either matcher, the next after `hint`, else the
// nearest before it; no value when that one reads so as it stands (the visible matcher then makes the
// same choice itself) or there is none.
std::optional<int> _rejected_next(const Matcher& visible, const Matcher& rejected, std::u32string_view text,
                                  int hint) {
    const std::u32string norm = normalise(text);
    std::optional<int> after;
    std::optional<int> before;
    auto consider = [&](int item) {
        if (visible.is_used(item) || rejected.is_used(item)) return;
        if (item > hint) {
            if (!after || item < *after) after = item;
        } else if (!before || item > *before) {
            before = item;
        }
    };
    for (int item : visible.exact(norm)) consider(item);
    for (int item : rejected.exact(norm)) consider(item);
    const std::optional<int> chosen = after ? after : before;
    if (!chosen || visible.norm(*chosen) == norm) return std::nullopt;
    return chosen;
}

}  // namespace

struct MainPool::Gathered {
    std::vector<Element> paras;
    std::vector<Element> rows;
    bool has_changes = false;
};

MainPool::Gathered MainPool::_gather(std::span<const Element> containers) {
    Gathered gathered;
    for (Element container : containers) {
        for (Element element : container.descendants_any(GATHERED)) {
            if (element.is(w("p"))) {
                gathered.paras.push_back(element);
            } else if (element.is(w("tr"))) {
                gathered.rows.push_back(element);
            } else {
                gathered.has_changes = true;
            }
        }
    }
    return gathered;
}

MainPool::MainPool(std::span<const Element> containers) : MainPool(_gather(containers)) {}

MainPool::MainPool(Gathered gathered)
    : paras_(std::move(gathered.paras)),
      para_matcher_(_texts(paras_, visible_text)),
      has_changes_(gathered.has_changes),
      rows_(std::move(gathered.rows)),
      row_matcher_(_texts(rows_, main_row_text)) {
    if (has_changes_) reject_matcher_.emplace(_texts(paras_, _reject_text));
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
        // one next in the rider's order is taken, as the matcher does among paragraphs that read alike.
        found = _rejected_next(para_matcher_, *reject_matcher_, orig, para_matcher_.hint());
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
