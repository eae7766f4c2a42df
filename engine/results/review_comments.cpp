// Review comments in the output document, and the comments part they are written into.
#include "engine/results/review_comments.h"

#include <algorithm>
#include <optional>
#include <set>

#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

std::string four_digits(int value) {
    std::string text = std::to_string(value);
    return std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}
std::string two_digits(long value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string trimmed(const std::string& text) {
    std::u32string wide = to_utf32(text);
    const auto first = std::find_if_not(wide.begin(), wide.end(), is_space);
    const auto last = std::find_if_not(wide.rbegin(), wide.rend(), is_space).base();
    return first < last ? to_utf8(std::u32string(first, last)) : std::string();
}

bool is_tool_author(const std::string& author) {
    return std::any_of(std::begin(TOOL_AUTHORS), std::end(TOOL_AUTHORS),
                       [&](const char* tool) { return author == tool; });
}

Element root_of(Element element) {
    while (Element up = element.parent()) element = up;
    return element;
}

// Where the comment of an item with no place of its own stands: the first paragraph with words that
// stands in the body itself. A paragraph inside another is in a text box or shape (a drawing, a VML
// picture, an object or alternate content), and one whose only content is objects is where floating
// shapes are anchored: a comment around a cover page of floating text boxes sent LibreOffice into an
// endless loop. Failing that, the first standing paragraph without objects, then the first one.
Element _first_body_paragraph(Element document_root) {
    Element plain;
    Element first;
    for (Element paragraph : document_root.child(w("body")).descendants(w("p"))) {
        if (paragraph.ancestor(w("p"))) continue;
        const std::u32string text = visible_text(paragraph);
        if (std::any_of(text.begin(), text.end(), [](char32_t c) { return c != OBJECT_CHAR && !is_space(c); }))
            return paragraph;
        if (!plain && text.find(OBJECT_CHAR) == std::u32string::npos) plain = paragraph;
        if (!first) first = paragraph;
    }
    return plain ? plain : first;
}

// A comment can only stand in a paragraph: an anchor on a row, a table or a run is taken to the
// paragraph around it or the first one inside it.
Element _paragraph_at(Element anchor) {
    if (anchor.is(w("p"))) return anchor;
    if (Element around = anchor.ancestor(w("p"))) return around;
    const std::vector<Element> inside = anchor.descendants(w("p"));
    return inside.empty() ? Element() : inside.front();
}

Element _note_of(Element anchor) {
    for (const char* kind : {"footnote", "endnote"}) {
        if (anchor.is(w(kind))) return anchor;
        if (Element note = anchor.ancestor(w(kind))) return note;
    }
    return {};
}

std::string _tag(const Item& item, const char* label) {
    if (item.front()->kind == Kind::comment) return "CHECK THIS COMMENT";
    if (std::any_of(item.begin(), item.end(), [](const Change* record) { return record->check; }))
        return "PLEASE CHECK";
    return label;
}

std::string _line(const Item& item, const char* label) {
    const Change& first = *item.front();
    std::string reason;
    for (const Change* record : item)
        if (!record->reason.empty()) {
            reason = trimmed(record->reason);
            break;
        }
    return trimmed(_tag(item, label) + " (" + first.where + "): " + first.author + " " + describe(item) + ". " +
                   reason);
}

// The lines filed under one paragraph, in the order they came.
struct Pending {
    Element paragraph;
    std::vector<std::string> lines;
};

std::vector<std::string> _comment_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> unique;
    for (const std::string& line : lines)
        if (std::find(unique.begin(), unique.end(), line) == unique.end()) unique.push_back(line);
    if (unique.size() < 2) return unique;
    std::vector<std::string> out = {std::string(COMMENT_AUTHOR) + ": " + std::to_string(unique.size()) +
                                    " items to check in this paragraph."};
    for (const std::string& line : unique) out.push_back("\u2022 " + line);
    return out;
}

// The comment covers the whole paragraph: its start after the paragraph properties, its end and its
// mark last.
void _mark_paragraph(Element paragraph, std::int64_t id) {
    Detached start = comment_marker(paragraph, "commentRangeStart", id);
    if (Element properties = paragraph.child(w("pPr")))
        properties.insert_after(std::move(start));
    else
        paragraph.prepend(std::move(start));
    paragraph.append(comment_marker(paragraph, "commentRangeEnd", id));
    paragraph.append(comment_reference_run(paragraph, id));
}

}  // namespace

std::string comment_date(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const sys_seconds moment = floor<seconds>(when);
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{moment - day};
    return four_digits(static_cast<int>(date.year())) + "-" + two_digits(static_cast<unsigned>(date.month())) + "-" +
           two_digits(static_cast<unsigned>(date.day())) + "T" + two_digits(time.hours().count()) + ":" +
           two_digits(time.minutes().count()) + ":" + two_digits(time.seconds().count()) + "Z";
}

Element append_comment(Element comments_root, std::int64_t id, const std::string& author, const std::string& date,
                       const std::string& initials, const std::vector<std::string>& lines) {
    Detached made = comments_root.make(w("comment"));
    Element comment = made.element();
    comment.set_attribute(w("id"), std::to_string(id));
    comment.set_attribute(w("author"), author);
    comment.set_attribute(w("date"), date);
    comment.set_attribute(w("initials"), initials);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Element paragraph = comment.append(comments_root.make(w("p")));
        if (i == 0) paragraph.append(comments_root.make(w("r"))).append(comments_root.make(w("annotationRef")));
        Element text = paragraph.append(comments_root.make(w("r"))).append(comments_root.make(w("t")));
        text.set_attribute(XML_SPACE, "preserve");
        text.append(comments_root.make_text(lines[i]));
    }
    return comments_root.append(std::move(made));
}

Element body_paragraph_for(Element anchor, const PartsMap& main_parts) {
    const Document* document = main_parts.find("word/document.xml");
    if (document == nullptr) return {};
    const Element document_root = document->root();
    if (anchor) {
        if (root_of(anchor) == document_root) {
            if (Element paragraph = _paragraph_at(anchor)) return paragraph;
        } else if (Element note = _note_of(anchor)) {
            const QName reference_name = note.is(w("footnote")) ? w("footnoteReference") : w("endnoteReference");
            const std::optional<std::string> id = note.attribute(w("id"));
            for (Element reference : document_root.descendants(reference_name))
                if (id && reference.attribute(w("id")) == id) return reference.ancestor(w("p"));
        }
    }
    return _first_body_paragraph(document_root);
}

ReviewComments add_review_comments(const Sections& sections, const Package& main,
                                   PartsMap& main_parts, ExtraMap extra, std::chrono::system_clock::time_point now) {
    Document comments =
        current_or_new(main, extra, COMMENTS_PART, std::string("<w:comments xmlns:w=\"") + W_NS + "\"/>");
    const Element comments_root = comments.root();
    IdSequence ids = comment_ids(comments_root);
    const std::string date = comment_date(now);

    // What earlier runs said: each comment's whole text, and each item of a comment that lists several
    // (its paragraphs, bullet taken off). Whole texts alone would miss an item listed with others, and
    // a second run over its own output would comment on it again.
    std::set<std::u32string> already_said;
    for (Element comment : comments_root.children(w("comment"))) {
        if (!is_tool_author(comment.attribute_or(w("author"), ""))) continue;
        already_said.insert(normalise(visible_text(comment)));
        for (Element paragraph : comment.children(w("p"))) {
            std::u32string said = normalise(visible_text(paragraph));
            if (said.starts_with(U"\u2022 ")) said = said.substr(2);
            already_said.insert(std::move(said));
        }
    }

    static constexpr struct {
        const char* section;
        const char* label;
    } COMMENTED[] = {{"review", "NOT APPLIED"}, {"not-transferred", "NOT TRANSFERRED"}};
    std::vector<Pending> pending;
    for (const auto& [section, label] : COMMENTED) {
        const std::vector<Item>* items = sections.find(section);
        if (items == nullptr) continue;
        for (const Item& item : *items) {
            Element anchor;
            for (const Change* record : item)
                if (record->anchor) {
                    anchor = record->anchor;
                    break;
                }
            const Element paragraph = body_paragraph_for(anchor, main_parts);
            if (!paragraph) continue;
            std::string line = _line(item, label);
            // A second run over its own output must not say the same thing twice.
            if (already_said.contains(normalise(to_utf32(line)))) continue;
            auto filed = std::find_if(pending.begin(), pending.end(),
                                      [&](const Pending& entry) { return entry.paragraph == paragraph; });
            if (filed == pending.end()) filed = pending.insert(pending.end(), Pending{paragraph, {}});
            filed->lines.push_back(std::move(line));
        }
    }
    if (pending.empty()) return {std::move(extra), 0};

    for (const Pending& entry : pending) {
        const std::int64_t id = ids.next();
        append_comment(comments_root, id, COMMENT_AUTHOR, date, COMMENT_INITIALS, _comment_lines(entry.lines));
        _mark_paragraph(entry.paragraph, id);
    }

    Document content_types =
        current_or_new(main, extra, CONTENT_TYPES_PART, std::string("<Types xmlns=\"") + CT_NS + "\"/>");
    Document rels = current_or_new(main, extra, DOCUMENT_RELS_PART,
                                    std::string("<Relationships xmlns=\"") + PKG_REL_NS + "\"/>");
    register_part(content_types.root(), rels.root(), COMMENTS_REGISTRATION);
    extra.set(COMMENTS_PART, comments.serialise());
    extra.set(CONTENT_TYPES_PART, content_types.serialise());
    extra.set(DOCUMENT_RELS_PART, rels.serialise());
    return {std::move(extra), static_cast<int>(pending.size())};
}

}  // namespace engine
