// Text views, whitespace normalisation and excerpts.
#include "engine/package/text.h"

#include <algorithm>
#include <charconv>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "engine/package/vocabulary.h"

namespace engine {
namespace {

// Turns Word markup into strings of code points and prepares such strings for comparison and
// display. The three tree views differ in the revisions they leave out: visible_text drops
// deletions, _reject_text drops insertions, and text_without decides by author. Their walkers
// descend to the runs, which append_run reads item by item. A walker tests children but not the
// element it is given, so the public function tests that one first.
void append_utf8(std::u32string& out, std::string_view utf8) {
    // Never more code points than bytes; ASCII, most of any text, needs no decoding.
    out.reserve(out.size() + utf8.size());
    // ICU's UTF-8 macros work with signed 32-bit offsets, hence these types in place of
    // std::size_t.
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(utf8.size());
    while (i < length) {
        if (static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]) < 0x80) {
            out.push_back(static_cast<char32_t>(utf8[static_cast<std::size_t>(i++)]));
            continue;
        }
        UChar32 c;
        // Moves i past the sequence even when it is malformed and then sets c negative, so the
        // loop always advances and bad bytes come out as U+FFFD.
        U8_NEXT(utf8.data(), i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
}

// An object or an alternate-content block counts as exactly one code point, whatever it contains,
// which keeps offsets into the text simple. An item that matches no branch adds nothing.
void append_item(std::u32string& out, Element item) {
    if (item.is(w("t")) || item.is(w("delText"))) {
        append_utf8(out, item.content());
    } else if (item.is_any(NEVER_COPY) || item.is(MC_ALTERNATE)) {
        out.push_back(OBJECT_CHAR);
    } else if (item.is(w("tab"))) {
        out.push_back(U'\t');
    } else if (item.is(w("br")) || item.is(w("cr"))) {
        out.push_back(U'\n');
    } else if (item.is(w("noBreakHyphen"))) {
        out.push_back(U'\u2011');
    }
}

void append_run(std::u32string& out, Element run) {
    for (Element child = run.first_element(); child; child = child.next_element())
        if (!child.is(w("rPr"))) append_item(out, child);
}

// A run ends the descent: its content is read by append_run and not searched for further runs.
// Insertions are entered like any other container.
void append_visible(std::u32string& out, Element element) {
    if (element.is(w("r"))) {
        append_run(out, element);
        return;
    }
    for (Element child = element.first_element(); child; child = child.next_element()) {
        if (child.is_any(DEL_TAGS) || child.is_any(SKIP_TAGS)) continue;
        append_visible(out, child);
    }
}

void append_rejected(std::u32string& out, Element element) {
    if (element.is(w("r"))) {
        append_run(out, element);
        return;
    }
    for (Element child = element.first_element(); child; child = child.next_element()) {
        // Deletions are entered here, which brings the deleted text back. Nested paragraphs are
        // left out, unlike in append_visible, so a table cell as starting point yields nothing
        // from its paragraphs.
        if (child.is_any(INS_TAGS) || child.is_any(SKIP_TAGS) || child.is(w("p"))) continue;
        append_rejected(out, child);
    }
}

void append_without(std::u32string& out, Element element, const std::set<std::string>& authors) {
    if (element.is(w("r"))) {
        append_run(out, element);
        return;
    }
    for (Element child = element.first_element(); child; child = child.next_element()) {
        if (child.is_any(SKIP_TAGS)) continue;
        // Undoes the revisions of the given authors and accepts those of others. With authors
        // {"Ann"}, Ann's insertion is dropped and her deleted text stays, while Bob's insertion
        // stays and his deleted text is dropped.
        if (child.is_any(INS_TAGS) && authors.count(author_name(child)) != 0) continue;
        if (child.is_any(DEL_TAGS) && authors.count(author_name(child)) == 0) continue;
        append_without(out, child, authors);
    }
}

}  // namespace

std::u32string to_utf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    append_utf8(out, utf8);
    return out;
}

std::string to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values above U+10FFFF have no UTF-8 form and become U+FFFD. What remains
        // needs at most four bytes, the size of the buffer.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = U'\uFFFD';
        char buffer[4];
        std::int32_t length = 0;
        [[maybe_unused]] bool error = false;  // cannot happen: the code point was made valid above
        U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
        out.append(buffer, static_cast<std::size_t>(length));
    }
    return out;
}

int length_of(std::u32string_view text) { return static_cast<int>(text.size()); }

std::u32string item_text(Element item) {
    std::u32string out;
    append_item(out, item);
    return out;
}

std::u32string run_text(Element run) {
    std::u32string out;
    append_run(out, run);
    return out;
}

std::u32string visible_text(Element element) {
    std::u32string out;
    if (!element.is_element() || element.is_any(DEL_TAGS) || element.is_any(SKIP_TAGS)) return out;
    append_visible(out, element);
    return out;
}

// True when each row of the table carries an insertion mark in its w:trPr, so that rejecting the
// insertions would leave no row. One unmarked row is enough for false, and so is a table without
// rows.
bool rejected_away(Element table) {
    bool any = false;
    for (Element row = table.child(w("tr")); row; row = row.next_element()) {
        if (!row.is(w("tr"))) continue;
        any = true;
        bool inserted = false;
        for (Element mark = row.child(w("trPr")).first_element(); mark; mark = mark.next_element())
            if (mark.is_any(INS_TAGS)) inserted = true;
        if (!inserted) return false;
    }
    return any;
}

// The first following sibling that matters decides. A paragraph, w:sdt or w:customXml gives true
// and a table that would remain gives false; an entirely inserted table and other elements are
// passed over. A paragraph, such a table and another paragraph therefore give true, and reaching
// the end gives false.
bool mark_joins_next(Element paragraph) {
    for (Element next = paragraph.next_element(); next; next = next.next_element()) {
        if (next.is(w("p")) || next.is(w("sdt")) || next.is(w("customXml"))) return true;
        if (next.is(w("tbl")) && !rejected_away(next)) return false;
    }
    return false;
}

std::u32string _reject_text(Element element) {
    std::u32string out;
    if (!element.is_element() || element.is_any(INS_TAGS) || element.is_any(SKIP_TAGS)) return out;
    append_rejected(out, element);
    return out;
}

std::u32string text_without(Element element, const std::set<std::string>& authors) {
    // With no authors the general rule would keep all insertions and drop all deletions, which is
    // what visible_text does.
    if (authors.empty()) return visible_text(element);
    std::u32string out;
    if (!element.is_element() || element.is_any(SKIP_TAGS)) return out;
    // The same two author rules as in append_without, applied to the starting element, which the
    // walker does not test itself.
    if ((element.is_any(INS_TAGS) && authors.count(author_name(element)) != 0) ||
        (element.is_any(DEL_TAGS) && authors.count(author_name(element)) == 0))
        return out;
    append_without(out, element, authors);
    return out;
}

// Covers the no-break space U+00A0 and the separators U+001C to U+001F, but not the zero-width
// space U+200B, which therefore counts as text.
bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::u32string normalise(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    bool pending_space = false;
    for (char32_t c : text) {
        if (is_space(c)) {
            // A space is noted here and written only before the next visible character, so leading
            // and trailing whitespace disappears and a run of it shrinks to one space: "  a \t b "
            // gives "a b".
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out.push_back(U' ');
        pending_space = false;
        out.push_back(c);
    }
    return out;
}

// Simple folding maps one code point to one, so the length and any offsets stay valid. The price
// is that U+00DF is not expanded to "ss".
std::u32string fold_case(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (char32_t c : text)
        out.push_back(static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)));
    return out;
}

std::string excerpt(std::u32string_view text, int n) {
    std::u32string shown;
    shown.reserve(text.size());
    for (char32_t c : text) {
        if (c == OBJECT_CHAR)
            shown += U" [picture] ";
        else
            shown.push_back(c);
    }
    // Must follow the replacement above, as it merges the spaces around "[picture]" with their
    // neighbours and trims them at the ends.
    shown = normalise(shown);
    if (length_of(shown) > n) {
        // The ellipsis counts towards n: "abcdef" with n = 4 becomes "abc" and the ellipsis. With
        // n at 0 or below, text that is not empty is reduced to the ellipsis alone.
        shown.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
        shown.push_back(U'\u2026');
    }
    return to_utf8(shown);
}

std::string author_name(Element element) { return author_name(element.attribute(w("author"))); }

std::string author_name(std::optional<std::string> author) {
    if (!author) return "Unknown";
    // Most names start with a letter; only the rest need decoding to be found blank.
    if (!author->empty() && static_cast<unsigned char>(author->front()) > ' ' &&
        static_cast<unsigned char>(author->front()) < 0x80)
        return std::move(*author);
    const std::u32string name = to_utf32(*author);
    // all_of is true for an empty range, so an empty name counts as blank too. A name that is not
    // blank is returned with its surrounding spaces.
    if (std::all_of(name.begin(), name.end(), is_space)) return "Unknown";
    return std::move(*author);
}

AuthorDate author_date(Element revision) { return {author_name(revision), revision.attribute(w("date"))}; }

std::string decimal(double value, int places) {
    char buffer[64];
    // to_chars ignores the locale, so the decimal separator is a point everywhere: 1.5 with two
    // places gives "1.50". A result longer than the buffer, such as 1e100 with its 101 digits, is
    // reported as an error and becomes "0".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace engine
