// The plain-text report and the list-health and style sentences.
#include "engine/results/report.h"

#include <algorithm>
#include <ctime>
#include <string_view>

#include "engine/package/zip.h"

namespace engine {
namespace {

// Turns the grouped results and the health record into the plain-text report and its list and
// style sentences. build_report gathers a vector of lines, heading block first, then the untracked
// differences, then the sections that have items, and joins them at the end. describe_health
// appends what describe_styles returns, which may be empty. Dates and grouped counts are put
// together by hand, so they don't follow the machine's locale.
constexpr const char* MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

// The report's own order of sections, with their titles; not the order of the sections map.
struct SectionTitle {
    const char* section;
    const char* title;
};
constexpr SectionTitle REPORT_SECTIONS[] = {
    {"review", "NEEDS REVIEW  (not applied, please handle these by hand)"},
    {"applied", "APPLIED  (now tracked changes in the output document)"},
    {"already", "ALREADY IN THE MAIN DOCUMENT  (not added again)"},
    {"skipped", "DRAFTING NOTES LEFT OUT  (matched your ignore list)"},
    {"not-transferred", "NOT TRANSFERRED  (not supported in this version)"},
};

constexpr const char* UNTRACKED_TITLE = "PLEASE CHECK: DIFFERENCES THAT AREN'T TRACKED CHANGES";

// 7 becomes "07" and 12 stays as it is; meant for clock values, which aren't negative.
std::string two_digits(long value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// "5 March 2026 at 09:07"
std::string _when(std::chrono::local_seconds when) {
    using namespace std::chrono;
    // Rounds down to midnight, so that what is left over is the time of day, 09:07 in the example
    // above.
    const local_days day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{when - day};
    // Months count from 1 and the table from 0, so March is entry 3 - 1 = 2.
    return std::to_string(static_cast<unsigned>(date.day())) + " " + MONTHS[static_cast<unsigned>(date.month()) - 1] +
           " " + std::to_string(static_cast<int>(date.year())) + " at " + two_digits(time.hours().count()) + ":" +
           two_digits(time.minutes().count());
}

// 1234 as "1,234".
std::string _grouped(int value) {
    // Widened before the sign is turned, because the lowest int has no positive counterpart in an
    // int.
    const std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    std::string out = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: in 1234 that is at i = 1, with
        // 3 left. The test on i keeps 100 from becoming ",100".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string plural(int count) { return count == 1 ? "" : "s"; }

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

// One mark per byte, so the line is as wide as the title as long as titles stay ASCII.
std::string rule(std::string_view title, char c) { return std::string(title.size(), c); }

// Counts items, not records: a replacement made of two records counts once. A section that isn't
// there counts as 0.
int count_of(const Sections& sections, std::string_view name) {
    const std::vector<Item>* items = sections.find(name);
    return items ? static_cast<int>(items->size()) : 0;
}

// An item is one or more records reported as a single entry. It must not be empty, as the first
// record supplies the place, the author and the context.
void _item_lines(std::vector<std::string>& lines, const Item& item, int number, bool applied) {
    const Change& first = *item.front();
    lines.push_back("[" + std::to_string(number) + "] " + first.where + ": " + first.author + " " + describe(item));
    // A row or a new paragraph is quoted in full by its description; its "paragraph" would say it again.
    const bool whole = first.kind == Kind::new_row || first.kind == Kind::del_row || first.kind == Kind::new_para;
    if (!first.context.empty() && !whole) lines.push_back("    In the paragraph: \"" + first.context + "\"");
    if (!applied) {
        // The reason may sit on a later record of the item, so the first one that isn't empty is
        // taken. Applied items get no reason line, but the note below is shown for them too.
        for (const Change* record : item)
            if (!record->reason.empty()) {
                lines.push_back("    Why: " + record->reason);
                break;
            }
    }
    for (const Change* record : item)
        if (!record->note.empty()) {
            lines.push_back("    Note: " + record->note);
            break;
        }
}

}  // namespace

std::chrono::local_seconds local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The Windows function takes its two arguments in the reverse order of the POSIX one.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    using namespace std::chrono;
    // tm counts years from 1900 and months from 0, so 126 and 2 give March 2026. The type day
    // needs its full name here because the variable being declared already hides the short one.
    const local_days day{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                         std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    return day + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

std::string build_report(const Sections& sections, const ReportPaths& paths, const std::vector<std::string>& included,
                         const std::vector<std::string>& excluded, const std::string& check, int comments_added,
                         double seconds, const std::optional<Health>& health, std::chrono::local_seconds when) {
    const std::string heading = "PLENWICK REPORT";
    std::vector<std::string> lines = {
        heading,
        rule(heading, '='),
        "",
        "Run on " + _when(when) + ", with Corvalen version " + VERSION,
        "",
        "Rider:   " + display_path(paths.rider),
        "Main:    " + display_path(paths.main),
        "Output:  " + display_path(paths.output),
        "",
        "Authors included: " + (included.empty() ? std::string("(none)") : joined(included)),
    };
    if (!excluded.empty()) lines.push_back("Authors left out:  " + joined(excluded));
    lines.push_back("");

    // These three counts appear even at 0; the two below are added when they aren't 0.
    std::string summary = "SUMMARY: " + std::to_string(count_of(sections, "applied")) + " applied, " +
                          std::to_string(count_of(sections, "review")) + " need review, " +
                          std::to_string(count_of(sections, "not-transferred")) +
                          " not transferred (not supported yet)";
    if (const int skipped = count_of(sections, "skipped"))
        summary += ", " + std::to_string(skipped) + " drafting notes left out";
    if (const int already = count_of(sections, "already"))
        summary += ", " + std::to_string(already) + " already in the main document";
    lines.push_back(summary);
    lines.push_back("SELF-CHECK: " + check);
    if (comments_added > 0)
        lines.push_back("COMMENTS: " + std::to_string(comments_added) +
                        " added to the output document at the items below, from \"Corvalen\". Use Review > Next "
                        "comment to work through them.");
    // A missing health record is replaced by an empty one, which has no list counts.
    lines.push_back("LISTS: " + describe_health(health ? *health : Health{}));
    lines.push_back("Time taken: " + decimal(seconds, 1) + " seconds");
    lines.push_back("");

    if (health && health->untracked) {
        const UntrackedSummary& untracked = *health->untracked;
        lines.push_back(UNTRACKED_TITLE);
        lines.push_back(rule(UNTRACKED_TITLE, '-'));
        lines.push_back(describe_untracked(untracked));
        // When the summary marks the documents as different, the examples are left out even if
        // there are some.
        if (!untracked.different) {
            lines.push_back("First differences (main document  ->  rider):");
            for (const UntrackedExample& example : untracked.examples) {
                lines.push_back("  - \"" + example.main_text + "\"");
                lines.push_back("    -> \"" + example.rider_text + "\"");
            }
        }
        lines.push_back("");
    }

    for (const SectionTitle& section : REPORT_SECTIONS) {
        const std::vector<Item>* items = sections.find(section.section);
        if (items == nullptr || items->empty()) continue;
        lines.push_back(section.title);
        lines.push_back(rule(section.title, '-'));
        // Compared as text; two plain char pointers would compare addresses.
        const bool applied = std::string_view(section.section) == "applied";
        int number = 0;
        for (const Item& item : *items) _item_lines(lines, item, ++number, applied);
        lines.push_back("");
    }

    std::string text;
    // Line feeds go between lines, and the last line pushed is an empty one whichever blocks were
    // written, so the text ends with a single line feed.
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
    return text;
}

std::string describe_health(const Health& health) {
    // Without list counts a clean-up isn't mentioned either, but styles may still have been copied
    // or updated.
    if (!health.before) return "The main document has no numbered lists." + describe_styles(health);
    const ListStats& before = *health.before;
    std::string text = "The main document has " + _grouped(before.templates) + " list template" +
                       plural(before.templates) + " (" + _grouped(before.unused_templates) + " unused) and " +
                       _grouped(before.lists) + " list" + plural(before.lists) + " (" + _grouped(before.unused_lists) +
                       " unused).";
    // A clean-up that ran is reported even if it removed nothing, and takes the place of the
    // advice. The advice starts at 51 unused templates; 50 give none.
    if (health.removed)
        text += " Removed " + _grouped(health.removed->templates) + " unused list templates and " +
                _grouped(health.removed->lists) + " unused lists from the result.";
    else if (before.unused_templates > 50)
        text += " That's a lot of unused list templates; consider the clean-up option.";
    return text + describe_styles(health);
}

std::string describe_styles(const Health& health) {
    const std::vector<std::string>& added = health.styles_added;
    const std::vector<std::string>& updated = health.styles_updated;
    std::vector<std::string> renumbered;
    // A style that was also updated is left to the update sentence. With Heading 1 and Clause
    // renumbered and Heading 1 updated, Clause alone remains here.
    for (const std::string& name : health.styles_renumbered)
        if (std::find(updated.begin(), updated.end(), name) == updated.end()) renumbered.push_back(name);
    // Remarks by themselves give no text; they are added when one of the sentences below is there
    // to carry them.
    if (added.empty() && updated.empty() && renumbered.empty()) return {};

    std::string text;
    if (!renumbered.empty())
        text += " Numbering taken from the rider for: " + joined(renumbered) +
                ". In the main document these styles' own numbering wasn't in use (each paragraph was numbered by "
                "hand), so this only affects the paragraphs the reviewer changed.";
    if (!added.empty())
        text += " Styles copied in from the rider, because the main document hadn't got them: " + joined(added) + ".";
    // lists_copied doesn't say which styles brought the numbering, so with updated styles present
    // it can't be put down to the added ones.
    if (!added.empty() && health.lists_copied && updated.empty())
        text += " Their numbering came too, as a list of its own.";
    if (!updated.empty())
        text += " Styles updated to the rider's definitions (you chose this option): " + joined(updated) +
                ". Every paragraph in these styles now looks as it does in the rider. Word doesn't track changes to "
                "styles, so rejecting the changes won't undo this; your original main document is unchanged.";
    // Each remark gets its full stop here, so it should arrive without one.
    for (const std::string& note : health.style_notes) text += " Note: " + note + ".";
    return text;
}

}  // namespace engine
