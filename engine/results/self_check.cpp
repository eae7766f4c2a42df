// The self-check over the edited story parts.
#include "engine/results/self_check.h"

#include <algorithm>

#include "engine/package/text.h"
#include "engine/package/vocabulary.h"
#include "engine/styles/formatting.h"

namespace engine {
namespace {

std::string qualified(Element element) {
    if (!element) return {};
    return "{" + std::string(element.namespace_uri()) + "}" + std::string(element.local_name());
}

void collect_fingerprints(const std::string& part, Element element, FingerprintCounts& counts) {
    for (Element child = element.first_element(); child; child = child.next_element()) {
        if (child.is_any(REVISION_TAGS)) {
            const AuthorDate who = author_date(child);
            counts.add({part, qualified(child), who.author, who.date, normalise(to_utf32(child.content())),
                        qualified(child.parent())});
        }
        collect_fingerprints(part, child, counts);
    }
}

bool contains(std::span<const Element> elements, Element element) {
    return std::find(elements.begin(), elements.end(), element) != elements.end();
}

struct Units {
    std::vector<Element> elements;
    bool notes = false;
};

Units units_of(Element root, std::span<const Element> skip) {
    Units units;
    for (Element child = root.first_element(); child; child = child.next_element())
        if (child.is(w("footnote")) || child.is(w("endnote"))) units.notes = true;
    if (units.notes) {
        for (Element child = root.first_element(); child; child = child.next_element())
            if ((child.is(w("footnote")) || child.is(w("endnote"))) && !contains(skip, child))
                units.elements.push_back(child);
    } else if (Element body = root.child(w("body"))) {
        units.elements.push_back(body);
    } else {
        units.elements.push_back(root);
    }
    return units;
}

bool in_inserted_row(Element paragraph) {
    for (Element up = paragraph.parent(); up; up = up.parent())
        if (up.is(w("tr")) && up.child(w("trPr")).child(w("ins"))) return true;
    return false;
}

// Paragraphs that rejecting every change would keep.
std::vector<Element> surviving_paragraphs(Element unit) {
    std::vector<Element> out;
    for (Element paragraph : unit.descendants(w("p")))
        if (!paragraph.has_ancestor_in(INS_TAGS) && !in_inserted_row(paragraph)) out.push_back(paragraph);
    return out;
}

bool mark_inserted(Element paragraph) {
    const Element mark = paragraph.child(w("pPr")).child(w("rPr"));
    for (Element child = mark.first_element(); child; child = child.next_element())
        if (child.is_any(INS_TAGS)) return true;
    return false;
}

std::u32string unit_text(Element unit) {
    std::u32string text;
    for (Element paragraph : surviving_paragraphs(unit)) {
        text += _reject_text(paragraph);
        if (!mark_inserted(paragraph)) text.push_back(U'\n');
    }
    return text;
}

// Runs whose nearest paragraph is `paragraph` and that rejecting would keep.
std::vector<Element> own_runs(Element paragraph) {
    std::vector<Element> out;
    for (Element run : paragraph.descendants(w("r"))) {
        if (run.ancestor(w("p")) != paragraph) continue;
        bool inserted = false;
        for (Element up = run.parent(); up && up != paragraph; up = up.parent())
            if (up.is_any(INS_TAGS)) inserted = true;
        if (!inserted) out.push_back(run);
    }
    return out;
}

void push_run(std::vector<std::pair<std::string, int>>& list, std::string key, int count) {
    if (count == 0) return;
    if (!list.empty() && list.back().first == key)
        list.back().second += count;
    else
        list.emplace_back(std::move(key), count);
}

std::u32string joined(const std::vector<std::u32string>& texts) {
    std::u32string out;
    for (const std::u32string& text : texts) out += text;
    return out;
}

std::u32string slice(const std::u32string& text, int from, int to) {
    from = std::clamp(from, 0, length_of(text));
    to = std::clamp(to, from, length_of(text));
    return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

std::string with_thousands(int number) {
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// The first character position where two run-length lists differ within their common length.
std::optional<int> first_difference(const std::vector<std::pair<std::string, int>>& a,
                                    const std::vector<std::pair<std::string, int>>& b) {
    std::size_t i = 0, j = 0;
    int left_a = a.empty() ? 0 : a[0].second, left_b = b.empty() ? 0 : b[0].second;
    int position = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].first != b[j].first) return position;
        const int step = std::min(left_a, left_b);
        position += step;
        left_a -= step;
        left_b -= step;
        if (left_a == 0 && ++i < a.size()) left_a = a[i].second;
        if (left_b == 0 && ++j < b.size()) left_b = b[j].second;
    }
    return std::nullopt;
}

// Moves a position among the characters of the formatting view onto the unit's rejected text, which
// has a line feed after every paragraph whose mark is not inserted.
int carried_position(Element unit, int position) {
    int characters = 0;
    int line_feeds = 0;
    for (Element paragraph : surviving_paragraphs(unit)) {
        int own = 0;
        for (Element run : own_runs(paragraph)) own += length_of(run_text(run));
        if (position < characters + own) break;
        characters += own;
        if (!mark_inserted(paragraph)) ++line_feeds;
    }
    return position + line_feeds;
}

}  // namespace

void FingerprintCounts::add(Fingerprint fingerprint, int count) {
    if (const auto found = index_.find(fingerprint); found != index_.end()) {
        entries_[found->second].second += count;
        return;
    }
    index_.emplace(fingerprint, entries_.size());
    entries_.emplace_back(std::move(fingerprint), count);
}

int FingerprintCounts::count(const Fingerprint& fingerprint) const {
    const auto found = index_.find(fingerprint);
    return found == index_.end() ? 0 : entries_[found->second].second;
}

int FingerprintCounts::total() const {
    int total = 0;
    for (const auto& entry : entries_) total += entry.second;
    return total;
}

bool operator==(const FingerprintCounts& a, const FingerprintCounts& b) {
    if (a.entries_.size() != b.entries_.size()) return false;
    for (const auto& [fingerprint, count] : a.entries_)
        if (b.count(fingerprint) != count) return false;
    return true;
}

FingerprintCounts revision_fingerprints(const PartsMap& parts) {
    FingerprintCounts counts;
    for (const auto& [name, part] : parts) {
        const Element root = part.root();
        if (root.is_any(REVISION_TAGS)) {
            const AuthorDate who = author_date(root);
            counts.add({name, qualified(root), who.author, who.date, normalise(to_utf32(root.content())), ""});
        }
        collect_fingerprints(name, root, counts);
    }
    return counts;
}

std::optional<std::string> preservation_check(const PartsMap& reference, const PartsMap& main_parts) {
    const FingerprintCounts before = revision_fingerprints(reference);
    const FingerprintCounts after = revision_fingerprints(main_parts);
    int missing = 0;
    const Fingerprint* example = nullptr;
    for (const auto& [fingerprint, count] : before.entries()) {
        const int gone = count - after.count(fingerprint);
        if (gone <= 0) continue;
        missing += gone;
        if (example == nullptr) example = &fingerprint;
    }
    if (missing == 0) return std::nullopt;
    const std::string kind = example->element.substr(example->element.rfind('}') + 1);
    return "FAILED: " + std::to_string(missing) +
           " of the main document's existing tracked changes changed or went missing, e.g. " + example->author +
           "'s " + kind + " \"" + excerpt(example->text, 40) + "\" in " + example->part +
           ". Please check the output carefully.";
}

std::vector<std::u32string> reject_view(Element root, std::span<const Element> skip) {
    const Units units = units_of(root, skip);
    std::vector<std::u32string> texts;
    for (Element unit : units.elements) texts.push_back(unit_text(unit));
    if (units.notes) std::sort(texts.begin(), texts.end());
    return texts;
}

std::string _canon(Element props) {
    std::vector<std::string> children;
    for (Element child = props.first_element(); child; child = child.next_element()) {
        if (child.is_any(NOT_A_PROPERTY)) continue;
        std::string form = child.serialise();
        for (Element tail = child.next_sibling(); tail && tail.is_text(); tail = tail.next_sibling())
            form += tail.content();
        children.push_back(std::move(form));
    }
    std::sort(children.begin(), children.end());
    std::string key;
    for (const std::string& child : children) {
        key += child;
        key.push_back('\0');  // cannot occur in XML, so the joined key is unambiguous
    }
    return key;
}

Element _rejected_props(Element holder, QName change_tag) {
    const Element change = holder.child(change_tag);
    if (const Element before = change.child(holder.name())) return before;
    return holder;
}

FormattingView formatting_view(Element root, std::span<const Element> skip) {
    FormattingView view;
    for (Element unit : units_of(root, skip).elements) {
        for (Element paragraph : surviving_paragraphs(unit)) {
            for (Element run : own_runs(paragraph))
                push_run(view.characters, _canon(_rejected_props(run.child(w("rPr")), w("rPrChange"))),
                         length_of(run_text(run)));
            if (!mark_inserted(paragraph))
                push_run(view.paragraphs, _canon(_rejected_props(paragraph.child(w("pPr")), w("pPrChange"))), 1);
        }
    }
    return view;
}

std::string self_check(const std::filesystem::path& main_path, const PartsMap& main_parts,
                       std::span<const Element> copied_notes) {
    const PartsMap reference = load_parts(main_path);
    if (std::optional<std::string> failure = preservation_check(reference, main_parts)) return *failure;
    const int existing = revision_fingerprints(reference).total();

    for (const auto& [name, part] : main_parts) {
        const Document* original = reference.find(name);
        if (original == nullptr) continue;
        const std::vector<std::u32string> before = reject_view(original->root());
        const std::vector<std::u32string> after = reject_view(part.root(), copied_notes);
        if (before != after) {
            const std::u32string a = joined(before);
            const std::u32string b = joined(after);
            const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
            const int at = static_cast<int>(mismatch.first - a.begin());
            return "FAILED in " + name + ": rejecting the changes doesn't restore the original near \"" +
                   excerpt(slice(a, at - 30, at + 30), 70) + "\". Please check the output carefully.";
        }
        const FormattingView formats_before = formatting_view(original->root());
        const FormattingView formats_after = formatting_view(part.root(), copied_notes);
        if (formats_before != formats_after) {
            std::string location;
            const std::optional<int> at = first_difference(formats_before.characters, formats_after.characters);
            const Units units = units_of(original->root(), {});
            if (at && before.size() == 1 && units.elements.size() == 1) {
                const int carried = carried_position(units.elements.front(), *at);
                location = " near \"" + excerpt(slice(before.front(), carried - 20, carried + 30), 70) + "\"";
            }
            return "FAILED in " + name + ": rejecting the changes doesn't restore the original formatting" + location +
                   ". Please check the output carefully.";
        }
    }
    const std::string kept =
        existing != 0 ? ", and all " + with_thousands(existing) + " of its existing tracked changes are untouched" : "";
    return "PASSED (rejecting every transferred change gives back the original main document exactly, text and "
           "formatting" +
           kept + ")";
}

}  // namespace engine
