// Copying the rider's comments onto the main document.
#include "engine/carriers/comments.h"

#include <cassert>
#include <cstdio>

#include "engine/package/comments_part.h"
#include "engine/package/text.h"
#include "engine/package/vocabulary.h"

namespace engine {
namespace {

// Copies the comments of the selected authors from the rider into the main document. copy gathers
// the rider's markers by comment id, passes over comments the main document already has, and hands
// each of the others to _place, which looks for the main paragraphs, sets the range markers and
// the reference run, and appends the comment under new ids. Only then does copy write the thread
// entries and register the parts, since both depend on what was copied. The editor has to be set
// before copy has a comment to place; media_ may be null.
constexpr QName COMMENT_EX = {W15_NS, "commentEx"};
constexpr QName W15_PARA_ID = {W15_NS, "paraId"};
constexpr QName W15_PARENT = {W15_NS, "paraIdParent"};
constexpr QName W15_DONE = {W15_NS, "done"};
constexpr QName W14_PARA_ID = {W14_NS, "paraId"};
constexpr QName W14_TEXT_ID = {W14_NS, "textId"};
constexpr const char* TEXT_ID = "77777777";
constexpr const char* COMMENT_MARK_STYLE = "CommentReference";
// The lengths of the snippets that find a marker's place in the main paragraph, longest first.
constexpr int SNIPPETS[] = {40, 25, 12, 6};

std::string empty_comments_root() {
    return std::string("<w:comments xmlns:w=\"") + W_NS + "\" xmlns:w14=\"" + W14_NS + "\" xmlns:mc=\"" + MC_NS +
           "\" mc:Ignorable=\"w14\"/>";
}
std::string empty_extended_root() {
    return std::string("<w15:commentsEx xmlns:w15=\"") + W15_NS + "\" xmlns:mc=\"" + MC_NS +
           "\" mc:Ignorable=\"w15\"/>";
}

Element root_of(Element element) {
    while (Element up = element.parent()) element = up;
    return element;
}

// Readers that know nothing of an extension namespace skip its attributes only when the root says
// they may: its prefix joins the root's mc:Ignorable list.
void mark_ignorable(Element root, const char* uri) {
    // The prefix isn't assumed: a throwaway element made under the root shows which one the tree
    // uses for this namespace.
    const Detached probe = root.make({uri, "probe"});
    const std::string prefix(probe.element().prefix());
    std::string list = root.attribute_or(mc("Ignorable"), "");
    std::size_t from = 0;
    // Whole words are compared, so "w1" isn't taken as present in "w14 w15". An empty list fails
    // the comparison once and then becomes just the prefix.
    while (from <= list.size()) {
        const std::size_t space = list.find(' ', from);
        const std::size_t to = space == std::string::npos ? list.size() : space;
        if (list.compare(from, to - from, prefix) == 0) return;
        from = to + 1;
    }
    root.set_attribute(mc("Ignorable"), list.empty() ? prefix : list + " " + prefix);
}

// Whether anything in the element refers through its part's relationships (a picture, a link).
bool refers_to_relationships(Element element) {
    for (const Attribute& attribute : element.attributes())
        if (std::string_view(attribute.name.ns) == R_NS) return true;
    for (Element child = element.first_element(); child; child = child.next_element())
        if (refers_to_relationships(child)) return true;
    return false;
}

// The accept-all text of a paragraph, cut where the marker stands.
struct Cut {
    std::u32string before;
    std::u32string after;
    bool reached = false;
};

// Walks the paragraph in document order and sends visible text to the side of the marker it is on.
// Deleted stretches add no text but are still entered, so that a marker inside one is found. For
// "The ", a start marker, then "rent is due", `before` is "The " and `after` is "rent is due".
void cut_walk(Element element, bool visible, Element marker, Cut& cut) {
    if (element == marker) {
        cut.reached = true;
        return;
    }
    const bool shown = visible && !element.is_any(DEL_TAGS) && !element.is_any(SKIP_TAGS);
    if (element.is(w("r"))) {
        // A comment's reference mark stands inside a run, so a run is searched child by child and
        // can be cut in its middle.
        for (Element child = element.first_element(); child; child = child.next_element()) {
            if (child == marker)
                cut.reached = true;
            else if (shown && !child.is(w("rPr")))
                (cut.reached ? cut.after : cut.before) += item_text(child);
        }
        return;
    }
    for (Element child = element.first_element(); child; child = child.next_element())
        cut_walk(child, shown, marker, cut);
}

// The search moves on by one character, so overlapping matches count too: "aa" occurs twice in
// "aaa". It stops at the second, since the caller only asks whether the place is unique. `where`
// gets the first match and is left alone when there is none.
int occurrences(std::u32string_view text, std::u32string_view snippet, std::size_t& where) {
    int count = 0;
    for (std::size_t at = text.find(snippet); at != std::u32string_view::npos; at = text.find(snippet, at + 1)) {
        if (count == 0) where = at;
        if (++count > 1) break;
    }
    return count;
}

bool too_short(std::u32string_view snippet) {
    // Spaces don't count: "a b" has two visible characters and is refused, because so little text
    // would prove nothing about the place.
    int visible = 0;
    for (char32_t c : snippet)
        if (!is_space(c)) ++visible;
    return visible < 3;
}

// Where a marker of the rider paragraph falls in the main paragraph's text, and whether it was found
// there rather than assumed at an end.
struct Position {
    int at = 0;
    bool found = false;
};

// Works from the text on the comment's side of the marker: what follows a start, what precedes an
// end. The snippet touching the marker is accepted only when it occurs exactly once in the main
// text. In "The rent is due", a start before "rent is due" is found at 4; an end after "The rent"
// is found at 0 and stands at 0 + 8 = 8.
Position marker_position(std::u32string_view main_text, Element rider_paragraph, Element marker, bool start) {
    const int end_of_text = length_of(main_text);
    Cut cut;
    cut_walk(rider_paragraph, true, marker, cut);
    // A marker between paragraphs stands before all of the paragraph after it or after all of the one
    // before it.
    if (!cut.reached || (start && cut.before.empty()) || (!start && cut.after.empty()))
        return {start ? 0 : end_of_text, true};
    // A long snippet is likelier to be unique, while a short one can still match when the two
    // texts differ a little further from the marker.
    for (const int length : SNIPPETS) {
        const auto n = static_cast<std::size_t>(length);
        const std::u32string_view side = start ? std::u32string_view(cut.after) : std::u32string_view(cut.before);
        const std::u32string_view snippet = start ? side.substr(0, n) : side.substr(side.size() > n ? side.size() - n : 0);
        if (too_short(snippet)) continue;
        std::size_t where = 0;
        if (occurrences(main_text, snippet, where) == 1)
            return {static_cast<int>(start ? where : where + snippet.size()), true};
    }
    // With no unique snippet the marker goes to the edge of the paragraph, so the range covers too
    // much rather than too little, and `found` tells the caller that this was assumed.
    return {start ? 0 : end_of_text, false};
}

// True when `a` comes before `b` in their tree's document order (an ancestor comes first).
bool before_in_document(Element a, Element b) {
    // Compares the two chains of ancestors from the root down. Past the shared part, a chain that
    // has run out belongs to an ancestor, which comes first; otherwise b's branch is looked for
    // among the siblings after a's. The same element twice gives false, and so do elements of two
    // different trees.
    std::vector<Element> up_a, up_b;
    for (Element e = a; e; e = e.parent()) up_a.push_back(e);
    for (Element e = b; e; e = e.parent()) up_b.push_back(e);
    auto ia = up_a.rbegin(), ib = up_b.rbegin();
    while (ia != up_a.rend() && ib != up_b.rend() && *ia == *ib) ++ia, ++ib;
    if (ia == up_a.rend()) return ib != up_b.rend();
    if (ib == up_b.rend()) return false;
    for (Element sibling = ia->next_sibling(); sibling; sibling = sibling.next_sibling())
        if (sibling == *ib) return true;
    return false;
}

bool is_header_or_footer(Element element) {
    const Element root = root_of(element);
    return root.is(w("hdr")) || root.is(w("ftr"));
}

}  // namespace

// With a seed the same ids are drawn on every run, given the same ids taken; without one the
// sequence starts from the system's random source.
ParaIds::ParaIds(std::optional<std::uint64_t> seed) : random_(seed ? *seed : std::random_device{}()) {}

void ParaIds::taken(const std::string& id) { used_.insert(id); }

std::string ParaIds::next() {
    // The bounds keep the number at eight hex digits and below 0x80000000, the limit for these
    // ids; the buffer holds the eight digits and the closing zero. An id already taken, by the
    // main document or by an earlier call, is drawn again.
    std::uniform_int_distribution<std::uint32_t> draw(0x10000000u, 0x7FFFFFFEu);
    for (;;) {
        char text[9];
        std::snprintf(text, sizeof text, "%08X", draw(random_));
        if (used_.insert(text).second) return text;
    }
}

CommentCopier::CommentCopier(const Package& rider, const Package& main,
                             const PartsMap& rider_parts, PartsMap& main_parts, Editor* editor,
                             std::set<std::string> selected, std::optional<std::uint64_t> seed)
    : main_(main),
      rider_parts_(rider_parts),
      main_parts_(main_parts),
      editor_(editor),
      selected_(std::move(selected)),
      rider_comments_(read_part(rider, COMMENTS_PART)),
      para_ids_(seed) {
    if (!rider_comments_) return;
    if (const std::optional<Document> extended = read_part(rider, COMMENTS_EXTENDED_PART))
        for (Element entry : extended->root().children(COMMENT_EX)) {
            const std::optional<std::string> id = entry.attribute(W15_PARA_ID);
            if (!id) continue;
            // Threads are keyed by paragraph id because a reply names its parent that way. emplace
            // keeps the first entry for an id, so a repeated one changes nothing.
            rider_threads_.emplace(*id, Thread{entry.attribute(W15_PARENT), entry.attribute(W15_DONE)});
        }
}

bool CommentCopier::wanted() const {
    if (!rider_comments_) return false;
    for (Element comment : rider_comments_->root().children(w("comment")))
        if (selected_.contains(author_date(comment).author)) return true;
    return false;
}

std::map<std::string, CommentCopier::Markers> CommentCopier::_markers() const {
    std::map<std::string, Markers> found;
    for (const auto& [name, part] : rider_parts_) {
        static constexpr QName KINDS[] = {w("commentRangeStart"), w("commentRangeEnd"), w("commentReference")};
        for (Element marker : part.root().descendants_any(KINDS)) {
            const std::optional<std::string> id = marker.attribute(w("id"));
            if (!id) continue;
            Markers& markers = found[*id];
            Element& slot = marker.is(w("commentRangeStart")) ? markers.start
                            : marker.is(w("commentRangeEnd")) ? markers.end
                                                              : markers.reference;
            // The first marker of a kind wins, so a repeat of the id further on doesn't move the
            // comment. A slot left empty is a marker the rider lacks; for a missing start or end,
            // _place falls back on the reference.
            if (!slot) slot = marker;
        }
    }
    return found;
}

std::vector<CommentCopier::Piece> CommentCopier::_pieces_inside(Element insertion, int offset) {
    // Only runs of plain text are cut; a run holding a field code or an object stays whole.
    static constexpr QName PLAIN[] = {w("rPr"), w("t"), w("tab"), w("br"), w("cr"), w("noBreakHyphen")};
    // A run is cut only when the offset falls strictly inside it; at its edge a marker fits
    // between the runs as they are. One run "monthly" with offset 3 becomes "mon" and "thly", and
    // the pieces are then 0 to 3 and 3 to 7.
    int at = 0;
    for (Element child = insertion.first_element(); child; child = child.next_element()) {
        const int length = length_of(visible_text(child));
        if (child.is(w("r")) && at < offset && offset < at + length) {
            bool plain = true;
            for (Element item = child.first_element(); item; item = item.next_element()) plain = plain && item.is_any(PLAIN);
            if (plain) editor_->split_run(child, offset - at);
            break;
        }
        at += length;
    }
    // The children are measured again from the start, because the cut has changed which runs there
    // are.
    std::vector<Piece> pieces;
    at = 0;
    for (Element child = insertion.first_element(); child; child = child.next_element()) {
        const int length = length_of(visible_text(child));
        pieces.push_back({child, at, at + length});
        at += length;
    }
    return pieces;
}

Element CommentCopier::_put_among(Element container, const std::vector<Piece>& pieces, int position, Detached marker,
                                  bool start) {
    // Position 4 between the pieces 0 to 4 and 4 to 9 lies inside neither: a start goes before the
    // second piece and an end after the first, so both markers stand close against the commented
    // words.
    for (const Piece& piece : pieces)
        if (piece.start < position && position < piece.end) {
            Element straddling = piece.element;
            // Inserted text is entered rather than passed, so that a comment on some of its words stays on
            // them instead of covering the whole insertion.
            if (straddling.is_any(INS_TAGS)) {
                const int offset = position - piece.start;
                return _put_among(straddling, _pieces_inside(straddling, offset), offset, std::move(marker), start);
            }
            // A piece that couldn't be cut is taken into the range whole, by opening before it or
            // closing after it.
            return start ? straddling.insert_before(std::move(marker)) : straddling.insert_after(std::move(marker));
        }
    if (start) {
        // Pieces of no width are passed over, so the marker lands directly in front of text. With
        // no text left after the position, it goes to the very end.
        for (const Piece& piece : pieces)
            if (piece.end > piece.start && piece.start >= position) {
                Element next = piece.element;
                return next.insert_before(std::move(marker));
            }
        return container.append(std::move(marker));
    }
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
        if (piece->end > piece->start && piece->end <= position) {
            Element previous = piece->element;
            return previous.insert_after(std::move(marker));
        }
    // No text ends at or before the position, so the end marker goes to the front, but behind the
    // paragraph properties, which have to stay the paragraph's first child.
    if (container.is(w("p")))
        if (Element properties = container.child(w("pPr"))) return properties.insert_after(std::move(marker));
    return container.prepend(std::move(marker));
}

void CommentCopier::_put_marker(Element paragraph, int position, bool start, std::int64_t id, Element start_marker) {
    // The paragraph is cut first and measured afterwards: the tokens that matter are those on
    // either side of the cut, and elements collected earlier might no longer match the text.
    editor_->split_at(paragraph, std::span<const int>(&position, 1));
    std::vector<Piece> pieces;
    for (const Token& token : Editor::tokens(paragraph)) pieces.push_back({token.element, token.start, token.end});
    Element placed = _put_among(paragraph, pieces,
                                position, comment_marker(paragraph, start ? "commentRangeStart" : "commentRangeEnd", id),
                                start);
    // A start marker is finished here. The reference run is added with the end marker alone, so
    // that each comment gets one.
    if (start) return;
    // A range that closes before it opens is no range: at one point, the end follows the start.
    if (start_marker && before_in_document(placed, start_marker)) placed = start_marker.insert_after(placed.remove());
    // The mark is a run of the paragraph itself, after the insertion that may hold the end marker, so
    // that rejecting the insertion leaves the comment in place.
    Element outer = placed;
    while (outer.parent() && outer.parent() != paragraph) outer = outer.parent();
    outer.insert_after(comment_reference_run(paragraph, id, mark_style_));
}

void CommentCopier::_place(Change& record, Element comment, const Markers& markers, std::span<const Landing> landings,
                           Element comments_root, IdSequence& ids, std::vector<Copied>& copied,
                           ExtraMap& extra) {
    // A comment may have only its reference mark, which then serves as start and end alike. The
    // checks that follow all come before the first change, so a return from one of them leaves no
    // markers and no half-made comment, just the record with its reason.
    const Element start_marker = markers.start ? markers.start : markers.reference;
    const Element end_marker = markers.end ? markers.end : markers.reference;
    const Element rider_start = start_marker ? paragraph_at(start_marker, true) : Element();
    const Element rider_end = end_marker ? paragraph_at(end_marker, false) : Element();
    if (!rider_start || !rider_end) {
        record.status = Status::review;
        record.reason = COMMENT_NOT_IN_RIDER_REASON;
        return;
    }
    if (is_header_or_footer(rider_start)) {
        record.status = Status::review;
        record.reason = COMMENT_IN_HEADER_REASON;
        return;
    }
    const std::optional<MainPlace> main_start = main_paragraph_of(rider_start, landings);
    std::optional<MainPlace> main_end = rider_end == rider_start ? main_start : main_paragraph_of(rider_end, landings);
    if (!main_start || !main_end) {
        record.status = Status::review;
        record.reason = COMMENT_NO_PLACE_REASON;
        return;
    }
    const std::u32string start_text = visible_text(main_start->paragraph);
    record.context = excerpt(start_text);
    record.anchor = main_start->paragraph;
    const bool refers = refers_to_relationships(comment);
    if (refers) {
        // With no media carrier, a picture or link is itself the problem. Past this check,
        // `refers` being true therefore means that media_ is set, which the call to carry further
        // down relies on.
        const std::optional<std::string> problem =
            media_ != nullptr ? media_->problem(comment) : std::optional<std::string>(COMMENT_HAS_LINKS_REASON);
        if (problem) {
            record.status = Status::review;
            record.reason = *problem;
            return;
        }
    }

    // A range must close after it opens and within one story; where the rider's markers do not give
    // that in the main document, the comment covers its first paragraph.
    bool whole = false;
    if (main_end->paragraph != main_start->paragraph &&
        (root_of(main_end->paragraph) != root_of(main_start->paragraph) ||
         !before_in_document(main_start->paragraph, main_end->paragraph))) {
        // The place stays exact only if both ends were, so that the status at the bottom can still
        // tell a sure paragraph from a merely near one.
        main_end = MainPlace{main_start->paragraph, main_start->exact && main_end->exact};
        whole = true;
    }
    const std::u32string end_text =
        main_end->paragraph == main_start->paragraph ? start_text : visible_text(main_end->paragraph);
    // These defaults cover the whole paragraph. They stay in force when the paragraph is only near
    // the right one, as a snippet matching there would prove little.
    Position start = {0, false};
    Position end = {length_of(end_text), false};
    if (!whole && main_start->exact) start = marker_position(start_text, rider_start, start_marker, true);
    if (!whole && main_end->exact) end = marker_position(end_text, rider_end, end_marker, false);
    // The ends are found independently and can cross: a start at 12 with an end at 5 falls back to
    // the whole paragraph and counts as not found. Equal positions are kept and mark a single
    // point.
    if (main_end->paragraph == main_start->paragraph && start.at > end.at) {
        start = {0, false};
        end = {length_of(end_text), false};
    }

    // The main document changes from here on. The id is drawn only now, so a comment sent to
    // review above uses up none.
    const std::int64_t id = ids.next();
    _put_marker(main_start->paragraph, start.at, true, id);
    const std::vector<Element> opened = main_start->paragraph.children(w("commentRangeStart"));
    Element opening;
    for (Element candidate : opened)
        if (candidate.attribute(w("id")) == std::to_string(id)) opening = candidate;
    // Placing the start first doesn't shift the end, because positions count visible text and a
    // marker has none. The start is passed along only when both ends share a paragraph; across
    // two, the check above has already settled their order.
    _put_marker(main_end->paragraph, end.at, false, id,
                main_end->paragraph == main_start->paragraph ? opening : Element());

    Detached made = import_copy(comment, comments_root);
    Element copy = made.element();
    copy.set_attribute(w("id"), std::to_string(id));
    const StyleMap& styles = editor_->styles();
    // Style ids go through the editor's map. A reference the map has no answer for is removed,
    // rather than left naming a style by the rider's id.
    for (const auto& [tag, kind] : {std::pair{"pStyle", "paragraph"}, std::pair{"rStyle", "character"}})
        for (Element style : copy.descendants(w(tag))) {
            if (const std::optional<std::string> mapped = styles.map(style.attribute_or(w("val"), ""), kind))
                style.set_attribute(w("val"), *mapped);
            else
                style.remove();
        }
    const std::vector<Element> rider_paragraphs = comment.descendants(w("p"));
    const std::vector<Element> paragraphs = copy.descendants(w("p"));
    Copied entry;
    // Every paragraph gets a fresh id, and the entry keeps the one of the last paragraph, since
    // that is the one a thread entry names. The rider's id is taken from its last paragraph too,
    // so that old and new correspond.
    for (Element paragraph : paragraphs) {
        entry.new_para_id = para_ids_.next();
        paragraph.set_attribute(W14_PARA_ID, entry.new_para_id);
        paragraph.set_attribute(W14_TEXT_ID, TEXT_ID);
    }
    if (!rider_paragraphs.empty()) entry.rider_para_id = rider_paragraphs.back().attribute_or(W14_PARA_ID, "");
    const Element appended = comments_root.append(std::move(made));
    // Its pictures and links get relationships of the comments part itself.
    if (refers) media_->carry(appended, comment, COMMENTS_PART, extra);
    copied.push_back(std::move(entry));

    // The comment has been placed in all three outcomes: at both points found by text; in the
    // right paragraphs but not at the exact words, which is applied with a note; or in a paragraph
    // that is only the nearest, which a person should check. Review means something else here than
    // in the early returns, where nothing was copied.
    if (start.found && end.found) {
        record.status = Status::applied;
    } else if (main_start->exact && main_end->exact) {
        record.status = Status::applied;
        record.note = COMMENT_WHOLE_PARAGRAPH_NOTE;
    } else {
        record.status = Status::review;
        record.reason = COMMENT_NEAREST_REASON;
    }
}

std::vector<Change> CommentCopier::copy(std::span<const Landing> landings, ExtraMap& extra) {
    std::vector<Change> records;
    if (!wanted()) return records;
    assert(editor_ != nullptr && "the driver gives the copier its editor before copying");
    const std::map<std::string, Markers> markers = _markers();
    if (media_ != nullptr) media_->add_rider_part(COMMENTS_PART, rider_comments_->root());

    Document comments = current_or_new(main_, extra, COMMENTS_PART, empty_comments_root());
    Element comments_root = comments.root();
    // The paragraph ids already in the main document are set aside before the first new one is
    // drawn, so that no copy repeats one and picks up another comment's thread.
    for (const auto& [name, part] : main_parts_)
        for (const std::string& id : part.xpath_strings("//@w14:paraId")) para_ids_.taken(id);
    for (const std::string& id : comments.xpath_strings("//@w14:paraId")) para_ids_.taken(id);
    // These are counts and not a set, so that repeats are matched one for one: if the main
    // document has Ann's "Check this" once and the rider has it twice, the first is recorded as
    // already there and the second is copied.
    std::map<std::pair<std::string, std::u32string>, int> existing;
    for (Element comment : comments_root.children(w("comment")))
        ++existing[{author_date(comment).author, normalise(visible_text(comment))}];
    IdSequence ids = comment_ids(comments_root);
    // The style is left out when the editor's styles don't have it, so that the reference runs
    // don't name a missing style.
    mark_style_ = editor_->styles().ids().contains(COMMENT_MARK_STYLE) ? std::optional<std::string>(COMMENT_MARK_STYLE)
                                                                      : std::nullopt;

    std::vector<Copied> copied;
    for (Element comment : rider_comments_->root().children(w("comment"))) {
        const AuthorDate by = author_date(comment);
        if (!selected_.contains(by.author)) continue;
        // This reference holds for one turn of the loop only: the next emplace_back may move the
        // records.
        Change& record = records.emplace_back(Kind::comment, by.author, by.date);
        record.text = normalise(visible_text(comment));
        record.where = "Comment";
        record.para = -1;
        if (int& there = existing[{by.author, record.text}]; there > 0) {
            --there;
            record.status = Status::already;
            record.reason = COMMENT_ALREADY_REASON;
            continue;
        }
        // A comment whose id has no markers anywhere gets an empty set, which _place turns into a
        // review record.
        const auto found = markers.find(comment.attribute_or(w("id"), ""));
        _place(record, comment, found != markers.end() ? found->second : Markers{}, landings, comments_root, ids, copied,
               extra);
    }
    // With nothing copied, the parts are left unwritten, and the records alone tell what became of
    // each comment.
    if (copied.empty()) return records;
    mark_ignorable(comments_root, W14_NS);
    extra.set(COMMENTS_PART, comments.serialise());

    // The extended part is written only if some copied comment has a thread entry in the rider.
    // Once it is, every copied comment gets an entry, with done set to "0" where the rider says
    // nothing.
    const bool threads = std::any_of(copied.begin(), copied.end(),
                                     [&](const Copied& entry) { return rider_threads_.contains(entry.rider_para_id); });
    if (threads) {
        Document extended = current_or_new(main_, extra, COMMENTS_EXTENDED_PART, empty_extended_root());
        Element root = extended.root();
        // The map from the rider's paragraph ids to the new ones is filled before any parent is
        // looked up, because a reply may stand ahead of its parent. A parent passed over as
        // already present isn't in the map, so its reply counts as one whose parent stayed behind.
        std::map<std::string, std::string> renamed;
        for (const Copied& entry : copied)
            if (!entry.rider_para_id.empty()) renamed.emplace(entry.rider_para_id, entry.new_para_id);
        for (const Copied& entry : copied) {
            const auto thread = rider_threads_.find(entry.rider_para_id);
            Element item = root.append(root.make(COMMENT_EX));
            item.set_attribute(W15_PARA_ID, entry.new_para_id);
            item.set_attribute(W15_DONE, thread != rider_threads_.end() && thread->second.done ? *thread->second.done : "0");
            if (thread == rider_threads_.end() || !thread->second.parent) continue;
            // A reply whose parent stayed behind stands as a comment of its own.
            if (const auto parent = renamed.find(*thread->second.parent); parent != renamed.end())
                item.set_attribute(W15_PARENT, parent->second);
        }
        extra.set(COMMENTS_EXTENDED_PART, extended.serialise());
    }

    Document content_types =
        current_or_new(main_, extra, CONTENT_TYPES_PART, std::string("<Types xmlns=\"") + CT_NS + "\"/>");
    Document rels = current_or_new(main_, extra, DOCUMENT_RELS_PART,
                                   std::string("<Relationships xmlns=\"") + PKG_REL_NS + "\"/>");
    // A part has to be declared in the content types and linked from the document's relationships,
    // or Word won't find it. Both are serialised only after the last registration, so that neither
    // entry is lost.
    register_part(content_types.root(), rels.root(), COMMENTS_REGISTRATION);
    if (threads) register_part(content_types.root(), rels.root(), COMMENTS_EXTENDED_REGISTRATION);
    extra.set(CONTENT_TYPES_PART, content_types.serialise());
    extra.set(DOCUMENT_RELS_PART, rels.serialise());
    return records;
}

}  // namespace engine
