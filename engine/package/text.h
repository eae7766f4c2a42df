// Text views of the markup. Every view is UTF-32 and every position counts code points.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/package/xml.h"

namespace engine {

std::u32string to_utf32(std::string_view utf8);  // ill-formed bytes become U+FFFD
std::string to_utf8(std::u32string_view text);
int length_of(std::u32string_view text);  // size() as the int that positions use

// One child of a run: text, a tab, a break, a non-breaking hyphen or one U+FFFC for an object;
// nothing for anything else (properties, field codes, note references).
std::u32string item_text(Element item);
// The items of a run's direct children, deleted text included.
std::u32string run_text(Element run);
// The accept-all reading: what a reader sees, deleted text left out.
std::u32string visible_text(Element element);
// The reject-all reading: inserted text left out, deleted text back in; paragraphs below the starting
// element give nothing.
std::u32string _reject_text(Element element);
// The reading before these authors' tracked changes: their insertions left out and their deletions
// read back in, everyone else's changes read as they show. With no author named it is the accept-all
// reading.
std::u32string text_without(Element element, const std::set<std::string>& authors);
// Whether rejecting an inserted mark on this paragraph joins it to a paragraph after it: only when
// the next block in its container is a paragraph (or a content control holding blocks). The last
// paragraph of a story, of a cell or of a note, and one right before a table, keep their mark, so
// rejecting leaves them standing, empty when all their text was inserted.
// A table inserted whole, which rejecting removes, is passed over.
bool mark_joins_next(Element paragraph);
// Whether every row of the table is a tracked insertion, so that rejecting removes the table.
bool rejected_away(Element table);

// True for the 29 whitespace code points that separate words.
bool is_space(char32_t c);
// Whitespace runs folded to single spaces, none at either end.
std::u32string normalise(std::u32string_view text);
// Simple Unicode case folding, code point by code point, for comparing names without regard to case.
std::u32string fold_case(std::u32string_view text);
// A normalised quotation of at most `n` characters, pictures shown as "[picture]"; UTF-8.
std::string excerpt(std::u32string_view text, int n = 70);

// The author and date of a revision element, as the rider's markup gives them.
struct AuthorDate {
    std::string author;               // "Unknown" when the markup names none
    std::optional<std::string> date;  // exactly as written; no value when absent

    friend bool operator==(const AuthorDate&, const AuthorDate&) = default;
};
AuthorDate author_date(Element revision);
// The w:author of a revision or comment; "Unknown" when it is absent, empty or only whitespace, so a
// blank name is listed, chosen and written like a missing one.
std::string author_name(Element element);
// The same for the value of a w:author attribute, no value when there is none.
std::string author_name(std::optional<std::string> author);

// A number written with `places` decimals and a full stop, whatever the locale: the desktop sets the
// locale from the environment, and a German one would otherwise make "0.4" into "0,4".
std::string decimal(double value, int places);

}  // namespace engine
