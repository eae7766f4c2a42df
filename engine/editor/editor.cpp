// The editor's revisions, its refusals of rider content, fields, and the run properties of copies.
#include "engine/editor/editor.h"

#include <cassert>
#include <iterator>

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include "engine/editor/editor_internal.h"
#include "engine/package/properties.h"
#include "engine/package/vocabulary.h"
#include "engine/styles/formatting.h"

namespace engine {
namespace {

constexpr const char* PICTURE_REASON = "Contains a picture or object.";
constexpr const char* FOOTNOTE_REASON =
    "Contains a footnote that can't be copied (the main document may have no footnotes yet).";
constexpr const char* PARTIAL_FIELD_REASON =
    "Contains part of a field (such as a cross-reference) but not all of it, so it wasn't transferred. "
    "Please make this change by hand.";
constexpr const char* NOTEREF_REASON =
    "Contains a cross-reference to a footnote, which isn't transferred yet. Please add it by hand "
    "(References > Cross-reference).";

// Field codes are matched from their start, ignoring case; whitespace is the same set of 29 code
// points that separates words everywhere else.
constexpr const char* SPACE_CODES =
    R"(\x{9}-\x{D}\x{1C}-\x{20}\x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";

pcre2_real_code_32* compile(const std::string& ascii) {
    const std::u32string pattern = to_utf32(ascii);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_ANCHORED | PCRE2_MATCH_INVALID_UTF,
                                     &error, &offset, nullptr);
    assert(code != nullptr && "the field code patterns are fixed and valid");
    return code;
}

// "\s*NOTEREF\b"
pcre2_real_code_32* noteref_pattern() {
    const std::string space = std::string("[") + SPACE_CODES + "]";
    return compile(space + "*NOTEREF\\b");
}

// "\s*(REF|PAGEREF)\s+(\S+)"
pcre2_real_code_32* crossref_pattern() {
    const std::string space = std::string("[") + SPACE_CODES + "]";
    const std::string not_space = std::string("[^") + SPACE_CODES + "]";
    return compile(space + "*(REF|PAGEREF)" + space + "+(" + not_space + "+)");
}

struct MatchDataFree {
    void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

// The groups of a match at the start of the text (group 0 the whole match); empty when none.
std::vector<std::u32string> match_start(const pcre2_code* pattern, std::u32string_view text) {
    const std::unique_ptr<pcre2_match_data, MatchDataFree> match(
        pcre2_match_data_create_from_pattern(pattern, nullptr));
    const int found =
        pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(), nullptr);
    std::vector<std::u32string> groups;
    if (found <= 0) return groups;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
    for (int i = 0; i < found; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET)
            groups.emplace_back();
        else
            groups.emplace_back(text.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]));
    }
    return groups;
}

// The element and its descendants in document order.
void walk(Element element, std::vector<Element>& out) {
    out.push_back(element);
    for (Element child = element.first_element(); child; child = child.next_element()) walk(child, out);
}

std::u32string_view strip(std::u32string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// The character style note names the rider's style by its display name.
std::string quoted_name(const StyleMap& styles, std::string_view id) { return "\"" + styles.name(id) + "\""; }

// A run with one field character of the given type, behind its own copy of the field's properties.
Detached marker_run(Element place, Element rpr, const char* type) {
    Detached run = place.make(w("r"));
    if (rpr) run.element().append(rpr.clone());
    Element marker = run.element().append(place.make(w("fldChar")));
    marker.set_attribute(w("fldCharType"), type);
    return run;
}

}  // namespace

void Editor::PatternFree::operator()(pcre2_real_code_32* code) const noexcept { pcre2_code_free(code); }

Editor::Editor(Element maker, const StyleMap& styles, IdSequence ids, std::set<std::string> selected,
               bool main_formatting, const NoteFinder* finder)
    : maker_(maker),
      styles_(styles),
      revision_ids_(std::move(ids)),
      selected_(std::move(selected)),
      main_formatting_(main_formatting),
      no_finder_(std::vector<std::u32string>{}),
      finder_(finder != nullptr ? finder : &no_finder_),
      noteref_(noteref_pattern()),
      crossref_(crossref_pattern()) {
    assert(maker_ && "the editor makes its elements beside the main document's body part");
}

Editor::~Editor() = default;

std::string Editor::new_id() { return std::to_string(revision_ids_.next()); }

Detached Editor::revision(const char* tag, std::string_view author, const std::optional<std::string>& date,
                          Element place) {
    Detached made = _place(place).make(w(tag));
    Element element = made.element();
    element.set_attribute(w("id"), new_id());
    element.set_attribute(w("author"), author);
    if (date && !date->empty()) element.set_attribute(w("date"), *date);
    return made;
}

std::optional<std::string> Editor::problems(std::span<const Element> elements, bool allow_fields) {
    std::vector<Element> all;
    for (Element element : elements)
        if (element) walk(element, all);
    for (Element item : all) {
        if (item.is_any(NEVER_COPY)) {
            if (media_ == nullptr) return PICTURE_REASON;
            if (std::optional<std::string> reason = media_->problem(item)) return reason;
        } else if (item.is_any(NOTE_REFS)) {
            if (bridge_ == nullptr || !bridge_->can_copy(item)) return FOOTNOTE_REASON;
        }
    }
    if (allow_fields) return std::nullopt;
    int begins = 0;
    int ends = 0;
    for (Element item : all) {
        if (!item.is(w("fldChar"))) continue;
        const std::string type = item.attribute_or(w("fldCharType"), "");
        begins += type == "begin";
        ends += type == "end";
    }
    if (begins != ends) return PARTIAL_FIELD_REASON;
    for (Element item : all)
        if (item.is(w("instrText")) && !match_start(noteref_.get(), to_utf32(item.content())).empty())
            return NOTEREF_REASON;
    return std::nullopt;
}

std::vector<FieldSpan> Editor::field_spans(Element paragraph) const {
    std::vector<FieldSpan> spans;
    std::optional<FieldSpan> building;
    int position = 0;
    int depth = 0;
    for (Element child = paragraph.first_element(); child; child = child.next_element()) {
        if (child.is(w("pPr"))) continue;
        int length = 0;
        std::vector<std::string> markers;
        if (child.is(w("r"))) {
            length = length_of(run_text(child));
            markers = editor_internal::field_markers(child);
        } else if (!child.is_any(DEL_TAGS)) {
            length = length_of(visible_text(child));
        }
        const bool begins = std::find(markers.begin(), markers.end(), "begin") != markers.end();
        if (depth == 0 && begins) building = FieldSpan{position, position, {}, false};
        if (building && (depth > 0 || begins)) building->children.push_back(child);
        depth = editor_internal::depth_after(depth, markers);
        position += length;
        if (building && depth == 0 && !markers.empty()) {
            building->end = position;
            spans.push_back(std::move(*building));
            building.reset();
        }
    }
    if (building) {
        building->end = position;
        building->open = true;
        spans.push_back(std::move(*building));
    }
    return spans;
}

void Editor::convert_simple_field(Element simple) {
    assert(simple.is(w("fldSimple")) && simple.parent() && "a simple field in a paragraph");
    Element rpr;
    for (Element run : simple.children(w("r")))
        if ((rpr = run.child(w("rPr")))) break;

    std::vector<Detached> parts;
    parts.push_back(marker_run(simple, rpr, "begin"));
    Element begin = parts.back().element().child(w("fldChar"));
    for (const char* flag : {"dirty", "fldLock"})
        if (std::optional<std::string> value = simple.attribute(w(flag))) begin.set_attribute(w(flag), *value);

    Detached instruction = simple.make(w("r"));
    if (rpr) instruction.element().append(rpr.clone());
    Element instr = instruction.element().append(simple.make(w("instrText")));
    instr.set_attribute(XML_SPACE, "preserve");
    const std::u32string code = to_utf32(simple.attribute_or(w("instr"), ""));
    instr.append(simple.make_text(" " + to_utf8(strip(code)) + " "));
    parts.push_back(std::move(instruction));
    parts.push_back(marker_run(simple, rpr, "separate"));
    for (Element child : simple.children())
        if (!child.is(w("fldData"))) parts.push_back(child.remove());
    parts.push_back(marker_run(simple, rpr, "end"));

    for (Detached& part : parts) simple.insert_before(std::move(part));
    simple.remove();
}

void Editor::track_crossrefs(Element element, Change* change) {
    bool found = false;
    for (Element instr : element.descendants(w("instrText"))) {
        const std::vector<std::u32string> groups = match_start(crossref_.get(), to_utf32(instr.content()));
        if (groups.size() < 3) continue;
        crossrefs_.push_back({instr, to_utf8(groups[2]), change});
        found = true;
    }
    if (!found) return;
    for (Element marker : element.descendants(w("fldChar")))
        if (marker.attribute(w("fldCharType")) == "begin") marker.set_attribute(w("dirty"), "true");
}

ComposedRpr Editor::compose_rpr(Element rider, Element base, Element context, bool have_ctx, Element place) {
    Element home = _place(place);
    ComposedRpr composed;
    if (!main_formatting_) {
        composed.rpr = rider ? import_copy(rider, home) : home.make(w("rPr"));
        Element rpr = composed.rpr.element();
        remove_each(rpr.descendants(w("rPrChange")));
        if (Element style = rpr.child(w("rStyle"))) {
            const std::string id = style.attribute_or(w("val"), "");
            if (const std::optional<std::string> mapped = styles_.map(id, "character")) {
                style.set_attribute(w("val"), *mapped);
            } else {
                style.remove();
                composed.notes.push_back("character style " + quoted_name(styles_, id) + " isn't in the main document");
            }
        }
        return composed;
    }

    composed.rpr = base ? import_copy(base, home) : home.make(w("rPr"));
    Element rpr = composed.rpr.element();
    for (const QName& mark : {w("rPrChange"), w("ins"), w("moveTo"), w("del"), w("moveFrom")})
        editor_internal::remove_children(rpr, mark);

    // Emphasis: the rider run's own elements win; what only the rider text around it has is switched
    // off; what neither has stays as the main text has it. Without context only the rider run counts.
    for (std::size_t i = 0; i < std::size(EMPHASIS); ++i) {
        const QName name = EMPHASIS[i];
        const Element in_rider = rider.child(name);
        const bool in_context = have_ctx && context.child(name);
        if (!in_rider && have_ctx && !in_context) continue;
        editor_internal::remove_children(rpr, name);
        if (in_rider) {
            rpr.append(import_copy(in_rider, home));
        } else if (have_ctx) {
            Element off = rpr.append(home.make(name));
            off.set_attribute(w("val"), EMPHASIS_OFF[i].val);
        }
    }

    const std::optional<std::string> rider_style = rider.child(w("rStyle")).attribute(w("val"));
    const std::optional<std::string> context_style = context.child(w("rStyle")).attribute(w("val"));
    if (!have_ctx || rider_style != context_style) {
        editor_internal::remove_children(rpr, w("rStyle"));
        if (rider_style) {
            if (const std::optional<std::string> mapped = styles_.map(*rider_style, "character")) {
                Element style = rpr.prepend(home.make(w("rStyle")));
                style.set_attribute(w("val"), *mapped);
            } else {
                composed.notes.push_back("character style " + quoted_name(styles_, *rider_style) +
                                         " isn't in the main document, so it was left off");
            }
        }
    }
    sort_children(rpr, RPR_ORDER);
    return composed;
}

void Editor::set_rpr(Element run, Detached rpr) {
    editor_internal::remove_children(run, w("rPr"));
    if (!rpr) return;
    Element properties = rpr.element();
    if (!properties.first_element() && properties.attributes().empty()) return;
    run.prepend(std::move(rpr));
}

std::vector<std::string> Editor::format_runs(Element element, Element base) {
    std::vector<Element> runs;
    if (element.is(w("r"))) runs.push_back(element);
    for (Element run : element.descendants(w("r"))) runs.push_back(run);
    std::vector<std::string> notes;
    for (Element run : runs) {
        ComposedRpr composed = compose_rpr(run.child(w("rPr")), base, Element(), false, run);
        set_rpr(run, std::move(composed.rpr));
        notes.insert(notes.end(), composed.notes.begin(), composed.notes.end());
    }
    return notes;
}

}  // namespace engine
