// The markup vocabulary: the element-name sets, the tuning constants and the property order tables.
#pragma once

#include <string_view>

#include "engine/package/xml.h"

namespace engine {

// Property elements (w:pPr, w:rPr, w:sectPr, w:tblPr, w:tblPrEx, w:sdtPr and the like) hold settings,
// never document content: whatever a damaged part nests in them is no paragraph, row or table.
inline bool is_properties(Element element) {
    const std::string_view name = element.local_name();
    return element.namespace_uri() == W_NS && (name.ends_with("Pr") || name.ends_with("PrEx"));
}

inline constexpr QName INS_TAGS[] = {w("ins"), w("moveTo")};
inline constexpr QName DEL_TAGS[] = {w("del"), w("moveFrom")};
// Property containers whose contents are never text.
inline constexpr QName SKIP_TAGS[] = {w("pPr"), w("rPr"), w("sdtPr"), w("sdtEndPr")};
// Every kind of tracked-change record.
inline constexpr QName REVISION_TAGS[] = {
    w("ins"),          w("moveTo"),         w("del"),          w("moveFrom"),      w("rPrChange"),
    w("pPrChange"),    w("trPrChange"),     w("tcPrChange"),   w("tblPrChange"),   w("tblPrExChange"),
    w("sectPrChange"), w("cellIns"),        w("cellDel"),      w("cellMerge"),     w("numberingChange"),
};
// An insertion or deletion record under one of these marks a paragraph mark or a row, not text.
inline constexpr QName PROPERTY_PARENTS[] = {w("rPr"), w("pPr"), w("trPr"), w("tcPr")};
// Graphic objects; in inserted text they are recorded as a picture.
inline constexpr QName NEVER_COPY[] = {w("drawing"), w("object"), w("pict")};
inline constexpr QName NOTE_REFS[] = {w("footnoteReference"), w("endnoteReference")};
inline constexpr QName FIELD_TAGS[] = {w("fldChar"), w("instrText")};
// Markers removed from rider content before it is copied into the main document.
inline constexpr QName DROP_ON_COPY[] = {
    w("bookmarkStart"),    w("bookmarkEnd"),      w("commentRangeStart"), w("commentRangeEnd"),
    w("commentReference"), w("permStart"),        w("permEnd"),
};
// An alternate-content block inside a run counts as one object.
inline constexpr QName MC_ALTERNATE = mc("AlternateContent");

inline constexpr const char* REL_IMAGE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* REL_HYPERLINK =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
inline constexpr const char* REL_CHART = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";
inline constexpr const char* REL_CHART_EX = "http://schemas.microsoft.com/office/2014/relationships/chartEx";
// Relationships that inserted content may carry into the main document.
inline constexpr const char* COPYABLE_RELS[] = {REL_IMAGE, REL_HYPERLINK, REL_CHART, REL_CHART_EX};

// The words naming content that cannot be carried across, by relationship type.
struct RelKind {
    const char* type;
    const char* words;
};
inline constexpr RelKind REL_KIND[] = {
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart", "a chart"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData", "a SmartArt diagram"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramLayout", "a SmartArt diagram"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject", "an embedded file or object"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/package", "an embedded file or object"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/video", "a video"},
    {"http://schemas.microsoft.com/office/2007/relationships/media", "a video or audio clip"},
};
// The words for a relationship type, or empty when it has none.
constexpr std::string_view rel_kind_words(std::string_view type) {
    for (const RelKind& kind : REL_KIND)
        if (type == kind.type) return kind.words;
    return {};
}

inline constexpr double MATCH_THRESHOLD = 0.6;  // lowest similarity at which two paragraphs match
inline constexpr int SHORT_TEXT = 150;          // shorter texts compare by characters, longer by words
inline constexpr int CANDIDATES = 6;            // shortlist of main paragraphs scored for one rider paragraph
inline constexpr int COMMON_PHRASE = 300;       // a phrase in more main paragraphs than this does not vote
inline constexpr int SEARCH_WINDOW = 60;        // paragraphs after the last match shortlisted for short texts
inline constexpr int MIN_CONTEXT = 6;           // agreeing context characters that make a position trustworthy
inline constexpr const char* COMMENT_AUTHOR = "Corvalen";
inline constexpr const char* TOOL_AUTHORS[] = {"Corvalen", "Plenwick"};
inline constexpr char32_t OBJECT_CHAR = U'\uFFFC';

// Word's order of the children of w:rPr and w:pPr: a name's position is its rank.
inline constexpr const char* RPR_ORDER[] = {
    "rStyle",  "rFonts",  "b",         "bCs",    "i",        "iCs",       "caps",  "smallCaps",
    "strike",  "dstrike", "outline",   "shadow", "emboss",   "imprint",   "noProof", "snapToGrid",
    "vanish",  "webHidden", "color",   "spacing", "w",       "kern",      "position", "sz",
    "szCs",    "highlight", "u",       "effect", "bdr",      "shd",       "fitText", "vertAlign",
    "rtl",     "cs",      "em",        "lang",   "eastAsianLayout", "specVanish", "oMath",
};
inline constexpr const char* PPR_ORDER[] = {
    "pStyle",       "keepNext",       "keepLines",   "pageBreakBefore", "framePr",
    "widowControl", "numPr",          "suppressLineNumbers", "pBdr",    "shd",
    "tabs",         "suppressAutoHyphens", "kinsoku", "wordWrap",       "overflowPunct",
    "topLinePunct", "autoSpaceDE",    "autoSpaceDN", "bidi",            "adjustRightInd",
    "snapToGrid",   "spacing",        "ind",         "contextualSpacing", "mirrorIndents",
    "suppressOverlap", "jc",          "textDirection", "textAlignment", "textboxTightWrap",
    "outlineLvl",   "divId",          "cnfStyle",    "rPr",             "sectPr",
    "pPrChange",
};
static_assert(std::size(RPR_ORDER) == 39 && std::size(PPR_ORDER) == 36);

}  // namespace engine
