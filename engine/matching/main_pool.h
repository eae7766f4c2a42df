// The main document's paragraphs and rows of one pool, with the matchers that find rider text among them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "engine/matching/matcher.h"
#include "engine/package/xml.h"

namespace engine {

// Indexes one pool of the main document (its containers from `containers` of the parts map): every
// paragraph and every table row at any depth, in document order, each with a matcher. Paragraphs are
// matched by their text as it reads before the tracked changes of `selected` (the authors whose changes
// a run carries: the rider's base text leaves theirs out too, and a result of an earlier run then reads
// as that run found it), everyone else's changes as they show; and, when the pool already holds
// tracked changes, also by their rejected text. The two matchers number items alike (positions in
// `paras`), so they share used items.
//
// Built once per pool of a run; borrows the main document's tree, which must outlive it. The texts are
// read when it is built, so edits made to the tree afterwards do not move its items.
class MainPool {
public:
    explicit MainPool(std::span<const Element> containers, const std::set<std::string>& selected = {});
    MainPool(const MainPool&) = delete;
    MainPool& operator=(const MainPool&) = delete;

    const std::vector<Element>& paras() const { return paras_; }
    Matcher& para_matcher() { return para_matcher_; }
    const Matcher& para_matcher() const { return para_matcher_; }
    // True when the containers hold any tracked insertion or deletion at any depth.
    bool has_changes() const { return has_changes_; }
    // Over the rejected texts of `paras`; only when `has_changes`.
    std::optional<Matcher>& reject_matcher() { return reject_matcher_; }
    const std::optional<Matcher>& reject_matcher() const { return reject_matcher_; }
    const std::vector<Element>& rows() const { return rows_; }
    Matcher& row_matcher() { return row_matcher_; }
    const Matcher& row_matcher() const { return row_matcher_; }

    // A rider paragraph's base text, matched by the first reading above and, failing that, by rejected
    // text among the paragraphs the first matcher has not used (so a paragraph differing only by
    // tracked changes already in it is still found). The paragraph found, as a position in `paras`, is used up
    // in both matchers; no value when neither finds one.
    std::optional<int> match_paragraph(std::u32string_view orig, const MatchContext& ctx);

private:
    struct Gathered;
    static Gathered _gather(std::span<const Element> containers, const std::set<std::string>& selected);
    explicit MainPool(Gathered gathered);

    std::vector<Element> paras_;
    Matcher para_matcher_;
    bool has_changes_ = false;
    std::optional<Matcher> reject_matcher_;
    std::vector<Element> rows_;
    Matcher row_matcher_;
};

}  // namespace engine
