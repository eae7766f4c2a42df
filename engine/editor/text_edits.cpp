// The editor's text operations: paragraph tokens, split runs, tracked insertions and deletions in
// place, copies of rider content made fit for the main document, deleted paragraph marks.
#include "engine/editor/editor.h"

#include <algorithm>
#include <cassert>

#include "engine/editor/editor_internal.h"
#include "engine/package/properties.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

using editor_internal::has_text;
using editor_internal::Notes;
using editor_internal::rename_all;

// How much of a paragraph's visible text a direct child holds.
int child_length(Element child) {
    if (child.is(w("r"))) return length_of(run_text(child));
    if (child.is_any(DEL_TAGS)) return 0;
    return length_of(visible_text(child));
}

constexpr QName STYLE_REFERENCES[] = {w("pStyle"), w("tblStyle")};
constexpr QName STAMPED[] = {w("p"), w("tr")};

bool is_field_run(Element run) { return run.child(w("instrText")) || run.child(w("fldChar")); }

// Whether `element` still stands inside `root` (the copy being prepared).
bool inside(Element element, Element root) {
    for (Element up = element.parent(); up; up = up.parent())
        if (up == root) return true;
    return false;
}

// A copy of a text element holding only part of its text, kept exactly as it is.
Detached text_piece(Element text, std::u32string_view piece) {
    Detached copy = text.clone();
    copy.element().set_content(to_utf8(piece));
    copy.element().set_attribute(XML_SPACE, "preserve");
    return copy;
}

// The formatting an insertion takes from the main text at child `index` of a paragraph being
// rebuilt: the last direct-child run with text before it (deleted or not), else the first at or
// after it; empty when there is neither or that run has no properties.
Element base_at(const std::vector<Detached>& children, std::size_t index, Element last_text_run) {
    if (last_text_run) return last_text_run.child(w("rPr"));
    for (std::size_t i = index; i < children.size(); ++i) {
        const Element child = children[i].element();
        if (child && child.is(w("r")) && has_text(child)) return child.child(w("rPr"));
    }
    return {};
}

}  // namespace

std::vector<Token> Editor::tokens(Element paragraph) {
    std::vector<Token> out;
    int position = 0;
    for (Element child = paragraph.first_element(); child; child = child.next_element()) {
        if (child.is(w("pPr"))) continue;
        const int length = child_length(child);
        out.push_back({child, position, position + length, child.is(w("r")) && !is_field_run(child)});
        position += length;
    }
    return out;
}

void Editor::split_run(Element run, int offset) {
    assert(run.is(w("r")) && run.parent() && "a run in a tree");
    assert(offset > 0 && offset < length_of(run_text(run)) && "a split strictly inside the run's text");
    Detached left = run.make(run.name());
    Detached right = run.make(run.name());
    for (const Attribute& attribute : run.attributes()) {
        left.element().set_attribute(attribute.name, attribute.value);
        right.element().set_attribute(attribute.name, attribute.value);
    }
    if (Element rpr = run.child(w("rPr"))) {
        left.element().append(rpr.clone());
        right.element().append(rpr.clone());
    }
    int position = 0;
    for (Element child : run.children()) {
        if (child.is(w("rPr"))) continue;
        const std::u32string text = item_text(child);
        const int start = position;
        const int end = position + length_of(text);
        position = end;
        if (end <= offset) {
            left.element().append(child.remove());
        } else if (start >= offset) {
            right.element().append(child.remove());
        } else {
            // Only text can straddle the offset: each half keeps its own share of it.
            const std::u32string_view all = text;
            left.element().append(text_piece(child, all.substr(0, static_cast<std::size_t>(offset - start))));
            right.element().append(text_piece(child, all.substr(static_cast<std::size_t>(offset - start))));
        }
    }
    for (Element change : right.element().descendants(w("rPrChange"))) change.set_attribute(w("id"), new_id());
    run.insert_before(std::move(left));
    run.insert_before(std::move(right));
    run.remove();
}

void Editor::split_at(Element paragraph, std::span<const int> cuts) {
    std::vector<int> ordered(cuts.begin(), cuts.end());
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    for (const int cut : ordered) {
        for (const Token& token : tokens(paragraph)) {
            if (!token.editable || token.start >= cut || cut >= token.end) continue;
            split_run(token.element, cut - token.start);
            break;
        }
    }
}

void Editor::rebuild(Element paragraph, InsertionMap insertions, std::span<Change* const> deletions) {
    std::vector<Detached> children;
    while (Element child = paragraph.first_child()) children.push_back(child.remove());

    // A deleted field goes whole, markers and code too, with the deletion that covers it.
    auto field_deletion = [&](Element child) -> const Change* {
        for (const Change* deletion : deletions)
            if (std::find(deletion->field_children.begin(), deletion->field_children.end(), child) !=
                deletion->field_children.end())
                return deletion;
        return nullptr;
    };

    int position = 0;
    int depth = 0;
    const Change* current = nullptr;
    Element wrapper;
    Element last_text_run;
    auto place_insertions = [&](const std::vector<Change*>& waiting, Element base) {
        for (Change* insertion : waiting)
            for (Detached& piece : make_insertion(*insertion, base, true, paragraph)) paragraph.append(std::move(piece));
    };

    for (std::size_t i = 0; i < children.size(); ++i) {
        const Element child = children[i].element();
        if (!child.is_element() || child.is(w("pPr"))) {
            paragraph.append(std::move(children[i]));
            continue;
        }
        const bool is_run = child.is(w("r"));
        const int length = child_length(child);
        if (depth == 0) {
            if (const auto waiting = insertions.find(position); waiting != insertions.end()) {
                const std::vector<Change*> placed = std::move(waiting->second);
                insertions.erase(waiting);
                place_insertions(placed, base_at(children, i, last_text_run));
                current = nullptr;
            }
        }
        if (is_run) depth = editor_internal::depth_after(depth, editor_internal::field_markers(child));

        const Change* deletion = field_deletion(child);
        if (deletion == nullptr && is_run && length > 0) {
            for (const Change* candidate : deletions)
                if (candidate->mstart <= position && position + length <= candidate->mend) {
                    deletion = candidate;
                    break;
                }
        }
        if (deletion != nullptr) {
            if (deletion != current) {
                wrapper = paragraph.append(revision("del", deletion->author, deletion->date, paragraph));
                current = deletion;
            }
            rename_all(child, w("t"), w("delText"));
            rename_all(child, w("instrText"), w("delInstrText"));
            wrapper.append(std::move(children[i]));
        } else {
            current = nullptr;
            paragraph.append(std::move(children[i]));
        }
        if (is_run && has_text(child)) last_text_run = child;
        position += length;
    }
    // Left over: at or beyond the end, or reachable only inside a field.
    for (auto& [at, waiting] : insertions) place_insertions(waiting, last_text_run.child(w("rPr")));
}

std::vector<Detached> Editor::make_insertion(Change& change, Element base, bool use_ctx, Element place) {
    Element home = _place(place);
    const bool have_ctx = use_ctx && change.ctx_run;
    const Element context = have_ctx ? change.ctx_run.child(w("rPr")) : Element();
    Notes notes;
    // Runs that stood inside a rider hyperlink arrive inside a copy of it, so the link travels with
    // its words: the hyperlink holds a tracked insertion of its own, and rejecting it leaves nothing.
    std::vector<Detached> pieces;
    Element ins;
    Element link_of_ins;
    bool first = true;
    for (Element rider_run : change.runs) {
        Element link = rider_run.ancestor(w("hyperlink"));
        if (link && link.ancestor(w("p")) != rider_run.ancestor(w("p"))) link = Element();
        if (first || link != link_of_ins) {
            Detached made = revision("ins", change.author, change.date, home);
            ins = made.element();
            if (link) {
                Detached wrapper = home.make(w("hyperlink"));
                for (const Attribute& attribute : link.attributes())
                    wrapper.element().set_attribute(attribute.name, attribute.value);
                if (media_ != nullptr) media_->track(wrapper.element(), link);
                wrapper.element().append(std::move(made));
                pieces.push_back(std::move(wrapper));
            } else {
                pieces.push_back(std::move(made));
            }
            link_of_ins = link;
            first = false;
        }
        Detached copy = import_copy(rider_run, home);
        Element run = copy.element();
        if (media_ != nullptr) media_->track(run, rider_run);
        rename_all(run, w("delText"), w("t"));
        rename_all(run, w("delInstrText"), w("instrText"));
        ComposedRpr composed = compose_rpr(rider_run.child(w("rPr")), base, context, have_ctx, home);
        set_rpr(run, std::move(composed.rpr));
        notes.add_all(composed.notes);
        notes.add_all(prepare_clone(run, Numbering::remove, false));
        ins.append(std::move(copy));
    }
    if (pieces.empty()) pieces.push_back(revision("ins", change.author, change.date, home));
    for (Detached& piece : pieces) track_crossrefs(piece.element(), &change);
    if (!notes.empty()) change.note = notes.joined();
    return pieces;
}

std::vector<std::string> Editor::prepare_clone(Element copy, Numbering numbering, bool runs, Element run_base) {
    Notes notes;
    remove_each(copy.descendants_any(DROP_ON_COPY));

    // Removed subtrees are kept alive until the end, so the handles of the snapshot stay valid; what
    // no longer stands inside the copy is passed over.
    std::vector<Detached> removed;
    for (Element record : copy.descendants_any(REVISION_TAGS)) {
        if (!inside(record, copy)) continue;
        if (const std::string author = author_name(record); selected_.count(author) != 0) {
            // A missing or blank name is written as the name it was chosen by.
            if (record.attribute(w("author")) != author) record.set_attribute(w("author"), author);
            record.set_attribute(w("id"), new_id());
            continue;
        }
        const bool in_properties = record.parent().is_any(PROPERTY_PARENTS);
        if (record.is_any(INS_TAGS) && !in_properties) {
            removed.push_back(record.remove());
        } else if (record.is_any(DEL_TAGS) && !in_properties) {
            rename_all(record, w("delText"), w("t"));
            rename_all(record, w("delInstrText"), w("instrText"));
            for (Element child : record.children()) record.insert_before(child.remove());
            removed.push_back(record.remove());
        } else {
            removed.push_back(record.remove());
        }
    }
    removed.clear();

    if (runs) notes.add_all(format_runs(copy, run_base));

    for (Element style : copy.descendants_any(STYLE_REFERENCES)) {
        const std::string id = style.attribute_or(w("val"), "");
        if (const std::optional<std::string> mapped = styles_.map(id, style.is(w("pStyle")) ? "paragraph" : "table")) {
            style.set_attribute(w("val"), *mapped);
        } else {
            notes.add("style \"" + styles_.name(id) +
                      "\" isn't in the main document, so its normal formatting was used");
            style.remove();
        }
    }

    if (numbering == Numbering::remove) {
        std::vector<Element> numbered;
        for (Element numpr : copy.descendants(w("numPr")))
            if (numpr_values(numpr).num_id != "0") numbered.push_back(numpr);
        remove_each(numbered);
    }

    // A copied paragraph or row must not repeat the rider's Word 2010 ids in the main document.
    std::vector<Element> stamped;
    if (copy.is(w("p")) || copy.is(w("tr"))) stamped.push_back(copy);
    for (Element element : copy.descendants_any(STAMPED)) stamped.push_back(element);
    for (Element element : stamped)
        for (const Attribute& attribute : element.attributes())
            if (std::string_view(attribute.name.ns) == W14_NS) element.remove_attribute(attribute.name);

    for (Element reference : copy.descendants_any(NOTE_REFS)) {
        if (bridge_ == nullptr) throw CannotCopy("footnote");
        bridge_->copy(reference);
    }
    return notes.list();
}

void Editor::mark_paragraph_deleted(Element paragraph, std::string_view author,
                                    const std::optional<std::string>& date) {
    Element mark = editor_internal::mark_properties(editor_internal::child_or_first(paragraph, w("pPr")));
    if (mark.child(w("del"))) return;
    Detached del = revision("del", author, date, paragraph);
    Element first = mark.first_element();
    if (first && first.is(w("ins")))
        first.insert_after(std::move(del));
    else
        mark.prepend(std::move(del));
}

}  // namespace engine
