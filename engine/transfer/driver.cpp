// The stages of a whole transfer, in their fixed order.
#include "engine/transfer/driver.h"

#include <algorithm>
#include <future>
#include <memory>

#include "engine/carriers/comments.h"
#include "engine/carriers/crossrefs.h"
#include "engine/carriers/landing.h"
#include "engine/carriers/media.h"
#include "engine/carriers/notes.h"
#include "engine/editor/editor.h"
#include "engine/matching/main_pool.h"
#include "engine/package/errors.h"
#include "engine/package/package.h"
#include "engine/package/vocabulary.h"
#include "engine/package/zip.h"
#include "engine/results/review_comments.h"
#include "engine/results/self_check.h"
#include "engine/results/untracked.h"
#include "engine/rider/notes.h"
#include "engine/rider/pool.h"
#include "engine/styles/formatting.h"
#include "engine/styles/list_health.h"
#include "engine/styles/style_map.h"
#include "engine/transfer/preparation.h"
#include "engine/transfer/transfer.h"

namespace engine {
namespace {

constexpr const char* DRAFTING_NOTE_REASON = "Matches your list of drafting notes to leave out.";

// What the finishing stages and the editor need of the main document's story parts as read, gathered
// in one walk over every element.
struct MainSurvey {
    long long largest_id = 0;        // the largest whole-number w:id, 0 for none
    std::set<std::int64_t> ids;      // every whole-number w:id up to what Word reads
    std::set<std::string> list_ids;  // used_num_ids of the parts
};

void survey_element(Element element, MainSurvey& survey) {
    // Every w:id attribute counts, even a second one spelled with another prefix for the same namespace.
    if (element.has_attribute(w("id")))
        for (const Attribute& attribute : element.attributes()) {
            if (!(attribute.name == w("id"))) continue;
            const std::string& value = attribute.value;
            const std::size_t digits = value.starts_with('-') ? 1 : 0;
            if (value.size() == digits || value.size() - digits > 12) continue;
            if (!std::all_of(value.begin() + static_cast<long>(digits), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const long long id = std::stoll(value);
            survey.largest_id = std::max(survey.largest_id, id);
            if (id >= 0 && id <= MAX_WORD_ID) survey.ids.insert(id);
        }
    if (element.is(w("numId")))
        if (std::optional<std::string> value = element.attribute(w("val"))) survey.list_ids.insert(*value);
    for (Element child = element.first_element(); child; child = child.next_element()) survey_element(child, survey);
}

MainSurvey survey(const PartsMap& parts) {
    MainSurvey found;
    for (const auto& [name, part] : parts) survey_element(part.root(), found);
    return found;
}

// Counting from one above the largest whole-number w:id in the story parts, so new revisions never
// repeat an id; past what Word reads, from the ids below that no part uses.
IdSequence revision_ids(const MainSurvey& survey) { return IdSequence(survey.largest_id + 1, survey.ids); }

// The rejected text of the main document part as the reference holds it; empty when there is none.
std::vector<std::u32string> main_text(const SelfCheckReference& original) {
    for (const SelfCheckReference::Part& part : original.parts)
        if (part.name == "word/document.xml") return part.lines();
    return {};
}

// The main document's story parts as read, with whatever compares with them taken before anything
// edits them, so that the package is never read twice: the self-check's reference, whose main text
// the untracked comparison reads as well.
struct MainRead {
    PartsMap parts;
    SelfCheckReference original;
};

// The rider's story parts, with its side of the untracked comparison.
struct RiderRead {
    PartsMap parts;
    UntrackedSide untracked;
};

// Reads the two packages side by side, the main document on a thread of its own: separate documents
// and separate archives share nothing, and each is read exactly as alone. A failure of the rider's
// is the one told, as when the rider is read first.
RiderRead read_both(const Package& rider, const Package& main, MainRead& main_read) {
    initialise_xml();  // before a second thread parses
    const auto read_main = [&main] {
        MainRead read{load_parts(main), {}};
        read.original = self_check_reference(read.parts);
        return read;
    };
    // One package's archive is never read from two threads at once.
    const std::launch policy = &rider == &main ? std::launch::deferred : std::launch::async | std::launch::deferred;
    std::future<MainRead> main_reading = std::async(policy, read_main);
    RiderRead read;
    read.parts = load_parts(rider, [](const std::string& part, Element finished) { shed_unread_markup(part, finished); });
    read.untracked = untracked_side(read.parts);
    main_read = main_reading.get();
    return read;
}

}  // namespace

struct TransferReadAhead::Reads {
    MainRead main;
    RiderRead rider;
};

struct TransferReadAhead::State {
    explicit State(const Package& rider) : rider(Package::from_bytes(rider.bytes(), rider.path())) {}
    Package rider;  // over a copy of the bytes, with an archive handle of its own
    std::optional<Package> main;
    std::exception_ptr opening_failed;
    std::future<Reads> reading;
};

TransferReadAhead::TransferReadAhead(const Package& rider, const std::filesystem::path& main_path)
    : state_(std::make_unique<State>(rider)) {
    initialise_xml();
    State& state = *state_;
    state.reading = std::async(std::launch::async | std::launch::deferred, [&state, main_path] {
        try {
            state.main.emplace(Package::open(main_path));
        } catch (...) {
            state.opening_failed = std::current_exception();
            return Reads{};
        }
        Reads reads;
        reads.rider = read_both(state.rider, *state.main, reads.main);
        return reads;
    });
}

TransferReadAhead::~TransferReadAhead() {
    if (state_->reading.valid()) state_->reading.wait();
}

const Package& TransferReadAhead::main() {
    if (state_->reading.valid()) state_->reading.wait();
    if (state_->opening_failed) std::rethrow_exception(state_->opening_failed);
    return *state_->main;
}

bool TransferReadAhead::_for(const Package& rider, const Package& main) {
    if (!state_->reading.valid()) return false;
    state_->reading.wait();
    return state_->main && &*state_->main == &main && state_->rider.bytes() == rider.bytes();
}

TransferReadAhead::Reads TransferReadAhead::_take() { return state_->reading.get(); }

namespace {

// Notes whose reference was inserted or deleted travel whole with it, never as text of their own.
std::set<NoteKey> notes_handled_elsewhere(const PartsMap& rider_parts) {
    std::set<NoteKey> keys;
    for (const auto& [name, part] : rider_parts)
        for (Element reference : part.root().descendants_any(NOTE_REFS)) {
            if (!reference.has_ancestor_in(INS_TAGS) && !reference.has_ancestor_in(DEL_TAGS)) continue;
            keys.insert({reference.is(w("footnoteReference")) ? "footnote" : "endnote", reference.attribute_or(w("id"), "")});
        }
    return keys;
}

// Where each pool's rider content landed, as the comments and cross-references read it.
std::vector<Landing> landings(std::deque<Transfer>& transfers) {
    std::vector<Landing> out;
    for (Transfer& transfer : transfers)
        out.push_back({&transfer.rider, &transfer.para_match, &transfer.placed_new, &transfer.placed_rows,
                       &transfer.placed_tables, [&transfer](int index) { return transfer.match_para(index); }});
    return out;
}

// The words of a record outlive the rider's trees; its handles into them do not, and the delta's
// property copies belong to the rider's documents.
void leave_rider(Change& record) {
    if (record.fmt) record.fmt_words = describe_delta(*record.fmt);
    record.runs.clear();
    record.field_children.clear();
    record.ctx_run = Element();
    record.fmt.reset();
}

// The words of a record outlive the run; its handles into the main document's trees do not.
void settle(Change& record) {
    leave_rider(record);
    record.anchor = Element();
}

}  // namespace

TransferOutcome transfer_documents(const std::filesystem::path& rider_path, const std::filesystem::path& main_path,
                                   const std::filesystem::path& out_path, const std::set<std::string>& selected,
                                   const TransferOptions& options) {
    if (same_file(out_path, main_path) || same_file(out_path, rider_path)) throw Error(OVERWRITES_ORIGINALS);
    const Package rider = Package::open(rider_path);
    const Package main = Package::open(main_path);
    return transfer_documents(rider, main, out_path, selected, options);
}

TransferOutcome transfer_documents(const Package& rider, const Package& main, const std::filesystem::path& out_path,
                                   const std::set<std::string>& selected, const TransferOptions& options) {
    // Saving over an input would destroy it while it is still the reference of the self-check.
    if (same_file(out_path, main.path()) || same_file(out_path, rider.path())) throw Error(OVERWRITES_ORIGINALS);
    // From here on every stage reads the packages in memory, whatever happens to the files.
    if (options.after_reading) options.after_reading();

    const auto tell = [&options](TransferProgress::Stage stage) {
        if (options.progress) options.progress(TransferProgress{stage, {}, 0, 0});
    };

    // Read. The trees are declared before everything that borrows them, so they are freed last.
    tell(TransferProgress::Stage::reading);
    TransferReadAhead::Reads reads;
    if (options.read_ahead != nullptr && options.read_ahead->_for(rider, main))
        reads = options.read_ahead->_take();
    else
        reads.rider = read_both(rider, main, reads.main);
    MainRead& main_read = reads.main;
    RiderRead& rider_read = reads.rider;
    PartsMap rider_parts = std::move(rider_read.parts);
    PartsMap main_parts = std::move(main_read.parts);
    const SelfCheckReference original = std::move(main_read.original);
    std::optional<UntrackedSummary> untracked =
        untracked_differences(untracked_side(main_text(original)), rider_read.untracked);
    rider_read.untracked = UntrackedSide();  // compared: its text takes no room for the rest of the run

    // Check.
    const Document* main_document = main_parts.find("word/document.xml");
    if (main_document == nullptr) throw Error(NOT_A_WORD_DOCUMENT);
    const MainSurvey as_read = survey(main_parts);

    // Styles, then the preparation of styles and lists for what the selected authors used, before the
    // style map is built so that it finds the styles added.
    std::optional<Document> main_styles = read_styles(main);
    std::optional<Document> rider_styles = read_styles(rider);
    const Element main_styles_root = main_styles ? main_styles->root() : Element();
    const Element rider_styles_root = rider_styles ? rider_styles->root() : Element();
    Health prepared;
    prepare_note_styles(rider_parts, main_styles_root, rider_styles_root, prepared);
    prepare_table_styles(rider_parts, selected, main_styles_root, rider_styles_root, prepared);
    // The comment copier, when the rider's comments travel; what it copies needs Word's comment styles.
    std::optional<CommentCopier> copier;
    if (options.rider_comments) {
        copier.emplace(rider, main, rider_parts, main_parts, nullptr, selected, options.para_id_seed);
        if (copier->wanted()) prepare_comment_styles(main_styles_root, rider_styles_root, prepared);
    }
    std::optional<Document> main_numbering = read_numbering(main);
    const std::optional<Document> rider_numbering = read_numbering(rider);
    NsidSource nsids = options.nsid_seed ? NsidSource(*options.nsid_seed) : NsidSource();
    prepare_styles_and_lists(rider_parts, selected, main_document->root(), main_styles_root, rider_styles_root,
                             main_numbering ? main_numbering->root() : Element(),
                             rider_numbering ? rider_numbering->root() : Element(),
                             options.use_rider_style_definitions, nsids, prepared);
    const StyleMap style_map(main_styles_root, rider_styles_root);

    // The editor, over the main document part, with one revision sequence for every pool.
    const NoteFinder finder(options.ignore_labels);
    Editor editor(main_document->root(), style_map, revision_ids(as_read), selected,
                  !options.keep_rider_formatting, &finder);
    // Pictures, charts, hyperlinks and new notes travel through the bridges hung on the editor.
    NotesBridge notes(rider_parts, main_parts, editor);
    MediaBridge media(rider, main, rider_parts, main_parts);
    editor.attach_bridge(&notes);
    editor.attach_media(&media);

    const std::set<NoteKey> skip_notes = notes_handled_elsewhere(rider_parts);
    // The reference fingerprints every tracked change of the main document, so its authors are theirs.
    std::set<std::string> main_authors;
    std::map<std::string, std::vector<std::u32string>> main_insertions;
    for (const auto& [fingerprint, count] : original.fingerprints.entries()) {
        main_authors.insert(fingerprint.author);
        if (fingerprint.element == "{" + std::string(W_NS) + "}ins") main_insertions[fingerprint.author].push_back(fingerprint.text);
    }
    std::set<std::string> accepted;
    std::set_difference(main_authors.begin(), main_authors.end(), selected.begin(), selected.end(),
                        std::inserter(accepted, accepted.end()));

    // Pools, in their fixed order, sharing one editor and one replacement-group counter.
    GroupCounter groups;
    std::deque<RiderPool> rider_pools;
    std::deque<MainPool> main_pools;
    std::deque<Transfer> transfers;
    for (const Pool& pool : POOLS) {
        const std::vector<Element> rider_containers = containers(rider_parts, pool.name);
        if (rider_containers.empty()) continue;
        RiderPool& rider_pool = rider_pools.emplace_back(pool.label, rider_containers, selected, groups, skip_notes,
                                                         finder, accepted, main_authors, main_insertions);
        MainPool& main_pool = main_pools.emplace_back(containers(main_parts, pool.name), selected);
        std::function<void(std::size_t, std::size_t)> paragraph_done;
        if (options.progress)
            paragraph_done = [&options, &pool](std::size_t done, std::size_t total) {
                options.progress(TransferProgress{TransferProgress::Stage::transferring, pool.label, done, total});
            };
        transfers.emplace_back(rider_pool, main_pool, editor).run(paragraph_done);
    }

    // Cross-references and comments read where the rider's content landed, and an unlinked field turns
    // its insertion to review, so both come before the records leave the pools.
    std::vector<Landing> landed = landings(transfers);
    link_crossrefs(editor, landed, rider_parts, main_parts);
    ExtraMap extra;
    std::vector<Change> comment_records;
    if (copier) {
        copier->set_editor(editor);
        copier->set_media(media);
        comment_records = copier->copy(landed, extra);
    }

    TransferOutcome outcome;
    for (Transfer& transfer : transfers)
        for (Change* result : transfer.results) outcome.records.push_back(std::move(*result));
    for (const SkippedNote& skipped : editor.skipped()) {
        Change& record = outcome.records.emplace_back(Kind::skipped, skipped.author, std::nullopt);
        record.text = skipped.text;
        record.where = skipped.where;
        record.para = -1;
        record.status = Status::skipped;
        record.reason = DRAFTING_NOTE_REASON;
    }
    for (Change& record : comment_records) outcome.records.push_back(std::move(record));

    // Everything the rider's story parts hold has been read: whatever borrows them goes, and they are
    // freed, so that the check and the save take up their memory instead of more.
    for (Change& record : outcome.records) leave_rider(record);
    copier.reset();
    landed.clear();
    transfers.clear();
    main_pools.clear();
    rider_pools.clear();
    for (auto& [name, part] : rider_parts) Document::free_now(std::move(part));
    rider_parts = PartsMap();

    // New notes go into reading order once all content stands; the check leaves them out, as they
    // have no original.
    notes.tidy();
    tell(TransferProgress::Stage::checking);
    outcome.check = self_check(original, main_parts, notes.copied_elements());

    std::vector<const Change*> results;
    for (const Change& record : outcome.records) results.push_back(&record);
    outcome.sections = group_results(results);
    if (options.comments) {
        ReviewComments review = add_review_comments(outcome.sections, main, main_parts, std::move(extra));
        extra = std::move(review.extra);
        outcome.comments_added = review.added;
    }

    put_styles_and_numbering(prepared, main_styles, main_numbering, extra);
    // Last of all changes to the story parts and after the comments' relationships and content types.
    media.finish(extra);

    outcome.health = std::move(prepared);
    outcome.health.before = list_health(main, as_read.list_ids);
    outcome.health.untracked = std::move(untracked);
    if (options.clean_lists && outcome.health.before) {
        std::optional<Document> numbering = current_part(main, extra, "word/numbering.xml");
        if (numbering) {
            // Lists count as used when any story part or other XML part of word/ names them.
            std::vector<Document> others;
            for (const std::string& name : main.names()) {
                if (!name.starts_with("word/") || !name.ends_with(".xml") || name == "word/numbering.xml" ||
                    main_parts.contains(name))
                    continue;
                if (std::optional<Document> part = current_part(main, extra, name)) others.push_back(std::move(*part));
            }
            std::vector<Element> roots;
            for (const auto& [name, part] : main_parts) roots.push_back(part.root());
            for (const Document& part : others) roots.push_back(part.root());
            outcome.health.removed = remove_unused_lists(numbering->root(), used_num_ids(roots));
            extra.set("word/numbering.xml", numbering->serialise());
        }
    }

    tell(TransferProgress::Stage::saving);
    save_document(main, out_path, main_parts, extra);
    for (Change& record : outcome.records) settle(record);
    return outcome;
}

}  // namespace engine
