// Grouping results into sections, describing items, and naming the output.
#include "engine/results/results.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/package/test_docx.h"
#include "engine/styles/formatting.h"

namespace engine {
namespace {

using testing::TempDir;

// Checks the wording, grouping and naming rules of the results code against exact strings. Records
// are built by this helper, whose defaults give an applied change in paragraph 0, group 0 of the
// main text, so a test spells out just the fields it cares about. The grouping tests compare the
// sections rendered as one text, which covers membership and order together. The description and
// naming tests run tables of labelled cases, and the naming ones work in temporary folders because
// existing files affect the answer.
Change record(Kind kind, std::u32string text, Status status = Status::applied, int para = 0, int group = 0,
              std::string where = "Main text") {
    Change made(kind, "Ann", std::nullopt);
    made.text = std::move(text);
    made.status = status;
    made.para = para;
    made.group = group;
    made.where = std::move(where);
    return made;
}

// What the user reads of the sections: each section's items described, one per line.
std::string read_out(const Sections& sections) {
    std::string out;
    // Section names are printed even when they have no items, so a missing or misplaced section
    // changes the text.
    for (const auto& [name, items] : sections) {
        out += name + ":\n";
        for (const Item& item : items) out += "  " + describe(item) + "\n";
    }
    return out;
}

TEST(GroupResults, LinksRecordsIntoItemsAndSortsThemBySection) {
    // Items will point into this vector, so it must be complete before grouping and must not grow
    // while the sections are in use.
    std::vector<Change> results;
    // A replacement whose inserted half needs review goes to review whole.
    results.push_back(record(Kind::del, U"monthly", Status::applied, 1, 7));
    // Place, paragraph 1 and group 7 match the deletion before it, so both share one key, and this
    // single review status moves the pair.
    results.push_back(record(Kind::ins, U"weekly", Status::review, 1, 7));
    // Two formatting changes of one paragraph are two items.
    results.push_back(record(Kind::format, U"Rent", Status::applied, 1, 8));
    results.push_back(record(Kind::format, U"Term", Status::applied, 1, 9));
    // Same paragraph and group number, but another place: another item.
    results.push_back(record(Kind::del, U"landlord", Status::applied, 1, 7, "Header"));
    // All of an item already there: already; already mixed with applied: applied.
    results.push_back(record(Kind::del, U"old", Status::already, 2, 10));
    results.push_back(record(Kind::ins, U"new", Status::already, 2, 10));
    results.push_back(record(Kind::del, U"fee", Status::already, 3, 11));
    // The deletion before it is already there, so this is the first record that is not, and its
    // status files the item under "applied".
    results.push_back(record(Kind::ins, U"charge", Status::applied, 3, 11));
    // The pieces of a new paragraph are one item, whatever their group numbers.
    results.push_back(record(Kind::new_para, U"The tenant ", Status::applied, 4, 12));
    // Groups 12 and 13 differ, yet the key for new paragraphs leaves the group out. The trailing
    // space of the first piece separates the words once the two are joined.
    results.push_back(record(Kind::new_para, U"shall pay.", Status::applied, 4, 13));
    results.push_back(record(Kind::skipped, U"[NTD: check]", Status::skipped, 5, 14));
    // A note's text is the whole description, so it appears in the expected output without quotes.
    results.push_back(record(Kind::note, U"deleted a footnote", Status::not_transferred, 6, 15));

    // Within "applied", items follow their first records: the header deletion comes after both
    // formatting changes although it shares paragraph 1 and group 7 with the first replacement.
    EXPECT_EQ(read_out(group_results(results)),
              "review:\n"
              "  replaced \"monthly\" with \"weekly\"\n"
              "applied:\n"
              "  formatted \"Rent\" (formatting)\n"
              "  formatted \"Term\" (formatting)\n"
              "  deleted \"landlord\"\n"
              "  replaced \"fee\" with \"charge\"\n"
              "  added a new paragraph: \"The tenant shall pay.\"\n"
              "not-transferred:\n"
              "  deleted a footnote\n"
              "skipped:\n"
              "  \"[NTD: check]\" (drafting note, left out)\n"
              "already:\n"
              "  replaced \"old\" with \"new\"\n");
}

TEST(GroupResults, GivesAllFiveSectionsForNoResults) {
    // The span type is written out because `group_results` has two overloads and empty braces
    // would not say which one is meant.
    EXPECT_EQ(read_out(group_results(std::span<const Change>())),
              "review:\napplied:\nnot-transferred:\nskipped:\nalready:\n");
}

TEST(Describe, WordsEachKindOfItem) {
    // The first paragraph mark has empty run properties and the second has bold, so the delta
    // between them is bold alone.
    const Document part =
        testing::body_part("<w:p><w:pPr><w:rPr/></w:pPr></w:p><w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr></w:p>");
    const std::vector<Element> rprs = part.root().descendants(w("rPr"));

    // Extras have no parameter in `record`, so they are set afterwards on an insertion.
    auto with_extras = [](std::u32string text, std::vector<std::string> extras) {
        Change made = record(Kind::ins, std::move(text));
        made.extras = std::move(extras);
        return made;
    };
    Change bold = record(Kind::format, U"the Rent");
    bold.fmt = property_delta(rprs[0], rprs[1]);
    // At 79 characters this exceeds both the 40 allowed in a replacement and the 60 allowed in a
    // deletion, so the two cases below show each cut.
    const std::u32string long_text = U"The Tenant shall pay the Rent monthly in advance on the first day of each month";

    struct Case {
        const char* label;
        std::vector<Change> records;
        std::string expected;
    };
    std::vector<Case> cases;
    // Each call makes one case whose records form a single item, in argument order. Every record
    // argument is moved from, even a named one, so `bold` is handed over with `std::move` and not
    // used again.
    auto add = [&cases](const char* label, std::string expected, auto&&... records) {
        Case made{label, {}, std::move(expected)};
        (made.records.push_back(std::move(records)), ...);
        cases.push_back(std::move(made));
    };
    add("note", "split a heading from its text", record(Kind::note, U"split a heading from its text"));
    // The doubled space in the input comes out single, which shows that the excerpt tidies
    // spacing.
    add("skipped", "\"[NTD: confirm]\" (drafting note, left out)", record(Kind::skipped, U"[NTD:  confirm]"));
    add("new row", "added a table row: \"Rent | 100\"", record(Kind::new_row, U"Rent | 100"));
    add("format", "formatted \"the Rent\" (bold)", std::move(bold));
    add("pformat", "changed a paragraph's formatting (centred)", record(Kind::pformat, U"centred"));
    add("comment", "commented: \"Is this right?\"", record(Kind::comment, U"Is this right?"));
    add("new table", "added a table: \"Name | Address\"", record(Kind::new_table, U"Name | Address"));
    add("deleted row", "deleted a table row: \"Deposit | 50\"", record(Kind::del_row, U"Deposit | 50"));
    add("join", "deleted a paragraph break (joins this paragraph to the next)", record(Kind::para_join, U""));
    // Empty text falls back to one break, hence two paragraphs.
    add("split, no count", "split a paragraph into 2 (new clause or break inserted)", record(Kind::para_split, U""));
    add("split in three", "split a paragraph into 3 (new clauses or breaks inserted)", record(Kind::para_split, U"2"));
    add("new paragraph", "added a new paragraph: \"The tenant shall pay.\"", record(Kind::new_para, U"The tenant "),
        record(Kind::new_para, U"shall pay."));
    // The limit of 40 includes the ellipsis: 39 characters of the text are kept. The deletion case
    // below keeps 59 in the same way.
    add("replacement, long", "replaced \"The Tenant shall pay the Rent monthly i…\" with \"weekly\"",
        record(Kind::del, long_text), record(Kind::ins, U"weekly"));
    // With no text to quote, the insertion is named by its extra alone.
    add("replacement by a note", "replaced \"see below\" with a footnote", record(Kind::del, U"see below"),
        with_extras(U"", {"footnote"}));
    add("deletion", "deleted \"The Tenant shall pay the Rent monthly in advance on the fir…\"",
        record(Kind::del, long_text));
    add("insertion", "inserted \"weekly\"", record(Kind::ins, U"weekly"));
    add("only a note reference", "inserted a footnote", with_extras(U"", {"footnote"}));
    // The object character is shown as "[picture]" inside the quotes, and the extra is named again
    // in brackets after them.
    add("text and a picture", "inserted \"a plan [picture]\" (with a picture)",
        with_extras(U"a plan \uFFFC", {"picture"}));
    add("a lone space", "inserted a space", with_extras(U" ", {}));
    // Given as picture, footnote, picture, so the case fails if either the sorting or the removal
    // of duplicates is lost.
    add("extras sorted, once each", "inserted a footnote and a picture",
        with_extras(U"", {"picture", "footnote", "picture"}));
    add("text with several extras", "inserted \"see\" (with a cross-reference and a endnote)",
        with_extras(U"see", {"endnote", "cross-reference"}));

    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        Item item;
        // Bound by reference because the item keeps the address; a copy made by the loop would be
        // gone before `describe` reads it.
        for (const Change& made : test.records) item.push_back(&made);
        EXPECT_EQ(describe(item), test.expected);
    }
}

// Covers each separator, the brackets and a leading folder, then the names that must stay whole:
// no version, nothing before it, words after it, or a "v" without digits.
TEST(VersionOf, ReadsTheVersionAtTheEndOfTheName) {
    const struct {
        const char* path;
        const char* base;
        int version;
    } cases[] = {
        {"Lease v3.docx", "Lease", 3},   {"Lease_v3.docx", "Lease", 3},  {"Lease-V3.docx", "Lease", 3},
        {"Lease (v3).docx", "Lease", 3}, {"Leasev3.docx", "Lease", 3},   {"/drafts/Lease v12.docx", "Lease", 12},
        {"Lease.docx", "Lease", 1},      {"v2.docx", "v2", 1},           {"Lease v3 final.docx", "Lease v3 final", 1},
        {"Lease - v4.docx", "Lease", 4}, {"Lease v.docx", "Lease v", 1},
    };
    for (const auto& [path, base, version] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(_version_of(path), (std::pair<std::string, int>{base, version}));
    }
}

// In the "taken names" case v2 leads to v3, a file, then v4, a folder, and settles on v5: whatever
// holds the name blocks it.
TEST(NextVersionPath, TakesTheFirstFreeNameAboveEveryVersionInSight) {
    const struct {
        const char* label;
        const char* main;
        std::vector<std::string> existing;  // files already in the folder; a trailing "/" makes a folder
        std::vector<std::string> avoid;     // relative to the folder; "other/" names another folder
        const char* expected;
    } cases[] = {
        {"next version", "Report v2.docx", {}, {}, "Report v3.docx"},
        {"blank head", "v2.docx", {}, {}, "v2 v2.docx"},
        {"no separator", "Leasev7.docx", {}, {}, "Lease v8.docx"},
        {"words after the version", "Lease v3 final.docx", {}, {}, "Lease v3 final v2.docx"},
        {"rider's version", "Lease.docx", {}, {"Lease v2.docx"}, "Lease v3.docx"},
        {"taken names", "Lease v2.docx", {"Lease v3.docx", "Lease v4.docx/"}, {}, "Lease v5.docx"},
        {"rider elsewhere, other case", "Lease v2.docx", {}, {"other/LEASE v5.docx"}, "Lease v6.docx"},
        {"empty and unrelated entries", "Lease v2.docx", {}, {"", "Other v9.docx"}, "Lease v3.docx"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        // A new folder for each case keeps files made for one from raising the version expected by
        // another.
        TempDir folder;
        for (const std::string& name : test.existing) {
            if (name.ends_with("/"))
                std::filesystem::create_directories(folder / name);
            else
                std::ofstream(folder / name) << "x";
        }
        // The paths listed here are never created, so their effect on the version comes from their
        // names alone.
        std::vector<std::filesystem::path> avoid;
        for (const std::string& name : test.avoid)
            avoid.push_back(name.empty() ? std::filesystem::path() : folder / name);
        // No folder is passed, so the result must land beside the main document, which itself need
        // not exist on disk.
        EXPECT_EQ(next_version_path(folder / test.main, std::nullopt, avoid), folder / test.expected);
    }
}

TEST(NextVersionPath, UsesTheChosenFolderAndCreatesNothing) {
    TempDir main_folder;
    TempDir chosen;
    // The only v3 stands in the chosen folder, so the two calls below must differ: v4 there, v3
    // beside the main document.
    std::ofstream(chosen / "Lease v3.docx") << "x";
    EXPECT_EQ(next_version_path(main_folder / "Lease v2.docx", chosen.path(), {}), chosen / "Lease v4.docx");
    // An empty folder path is treated like an absent one.
    EXPECT_EQ(next_version_path(main_folder / "Lease v2.docx", std::filesystem::path(), {}),
              main_folder / "Lease v3.docx");
    // The name was returned just above; finding no file shows that choosing it does not reserve
    // it.
    EXPECT_FALSE(std::filesystem::exists(main_folder / "Lease v3.docx"));
}

}  // namespace
}  // namespace engine
