// A whole transfer: the rider's selected changes carried into a copy of the main document.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/package/package.h"
#include "engine/package/records.h"
#include "engine/results/health.h"
#include "engine/results/results.h"

namespace engine {

// Where a run has got to: told as each stage starts and, while a pool is transferred, after each of
// its rider paragraphs.
struct TransferProgress {
    enum class Stage { reading, transferring, checking, saving };
    Stage stage = Stage::reading;
    std::string pool;       // the pool's label while transferring ("Main text", "Header", ...)
    std::size_t done = 0;   // the pool's rider paragraphs handled so far
    std::size_t total = 0;  // the pool's rider paragraphs
};

class TransferReadAhead;

struct TransferOptions {
    bool comments = true;                       // add review comments where attention is needed
    bool clean_lists = false;                   // remove unused list definitions from the result
    bool keep_rider_formatting = false;         // inserted text keeps its rider formatting exactly
    std::vector<std::u32string> ignore_labels;  // drafting notes to leave out
    bool rider_comments = true;                 // copy the selected authors' comments
    bool use_rider_style_definitions = false;   // redefine the styles they used as the rider has them
    // Called once the inputs are in memory, before anything is read from them; tests replace an
    // input file there to show that nothing reads it again.
    std::function<void()> after_reading;
    std::optional<std::uint32_t> nsid_seed;     // fixes the new lists' w:nsid values, for repeatable output
    std::optional<std::uint64_t> para_id_seed;  // fixes the copied comments' paragraph ids, likewise
    // Told where the run has got to, on the run's own thread; nothing is told when empty.
    std::function<void(const TransferProgress&)> progress;
    // The reading begun ahead for this very rider and main document; the run reads them itself when
    // it is empty or was begun for other ones.
    TransferReadAhead* read_ahead = nullptr;
};

// The reading of a transfer begun while a front end still counts the rider's authors and checks whom
// it was asked to transfer: the main document is opened, and both documents are parsed, with whatever
// compares with them taken, on threads of their own. It works on a copy of the rider's bytes, the very
// ones the front end counts. A failure to open the main document is thrown by main(), anything else
// by the run, where reading would have thrown it.
class TransferReadAhead {
public:
    TransferReadAhead(const Package& rider, const std::filesystem::path& main_path);
    TransferReadAhead(const TransferReadAhead&) = delete;
    TransferReadAhead& operator=(const TransferReadAhead&) = delete;
    ~TransferReadAhead();  // waits until the reading has stopped
    // The main document as read into memory, once it has been read.
    const Package& main();

    // For the run: what was read, once; true when it was begun for exactly these packages.
    struct Reads;
    bool _for(const Package& rider, const Package& main);
    Reads _take();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// What a run reports. `records` owns every result; `sections` points into it. The records' element
// handles (anchors, runs) belonged to the run's trees and are cleared: only their words remain.
struct TransferOutcome {
    std::deque<Change> records;
    Sections sections;
    std::string check;       // the self-check's message
    int comments_added = 0;  // review comments written into the output
    Health health;

    TransferOutcome() = default;
    TransferOutcome(TransferOutcome&&) = default;  // a deque's moves keep its elements in place
    TransferOutcome& operator=(TransferOutcome&&) = default;
};

// The message of the one stop a run makes on its own: a main document without a document part.
inline constexpr const char* NOT_A_WORD_DOCUMENT = "The main document doesn't look like a Word document.";
// The refusal of a result path that reaches the rider or the main document, however it is spelled.
inline constexpr const char* OVERWRITES_ORIGINALS =
    "The result can't overwrite your originals. Choose a different name to save it as.";

// Runs one transfer and saves its result at `out_path`. Unusable input and a failed save stop the
// run by exception (Error, PackageError, XmlError, SaveError) before anything is written; everything
// about single changes is in the outcome. The inputs are only read, and the result is refused a path
// that reaches either of them.
TransferOutcome transfer_documents(const std::filesystem::path& rider_path, const std::filesystem::path& main_path,
                                   const std::filesystem::path& out_path, const std::set<std::string>& selected,
                                   const TransferOptions& options = {});
// The same over inputs already read into memory (Package::open), as a front end that has read the
// rider for its authors passes it on, so that the run works on the very version it showed.
TransferOutcome transfer_documents(const Package& rider, const Package& main, const std::filesystem::path& out_path,
                                   const std::set<std::string>& selected, const TransferOptions& options = {});

}  // namespace engine
