// The rider's comments in saved outputs: on which words they stand, with which status, and how their
// replies, resolved flags, ids and paragraph ids come out.
#include "engine/carriers/comments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/carriers/carriers_test_fixture.h"
#include "engine/package/comments_part.h"
#include "engine/package/text.h"
#include "engine/package/zip.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using testing::comment;
using testing::comment_ex;
using testing::CommentRun;
using testing::comments_part;
using testing::extended_part;
using testing::mark;
using testing::range_end;
using testing::range_start;
using testing::TestPackage;

// The text is put into the XML as it stands, so it must not hold an ampersand or an angle bracket.
// The xml:space attribute keeps spaces at either end, which matters when a sentence is split over
// several runs.
std::string p(const std::string& text) { return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>"; }
std::string r(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
// An insertion tracked under Ann, the author whose work most tests here transfer. Give further
// insertions in the same body an id of their own, as the new-paragraph test does with 5, 6 and 7.
std::string ins(const std::string& text, int id = 1) {
    return "<w:ins w:id=\"" + std::to_string(id) +
           "\" w:author=\"Ann\" w:date=\"2026-11-03T10:15:00Z\"><w:r><w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r></w:ins>";
}
// Words commented in the middle of a paragraph.
std::string commented(int id, const std::string& before, const std::string& words, const std::string& after) {
    // The reference mark follows straight after the range end, which is the order Word writes. An
    // empty `before` or `after` still gives a run, with no text in it, so the words alone make up
    // what the paragraph reads.
    return "<w:p>" + r(before) + range_start(id) + r(words) + range_end(id) + mark(id) + r(after) + "</w:p>";
}

// The main documents hold these sentences as one run, while the riders often cut them into
// several. The pieces must add up to exactly the same sentence, spaces included: "The Supplier
// shall " + "deliver the goods" + " within thirty days of the order." reads as DELIVERY. One
// missing space would turn a test of equal paragraphs into a test of differing ones.
const std::string DELIVERY = "The Supplier shall deliver the goods within thirty days of the order.";
const std::string PAYMENT = "The Buyer shall pay every invoice within fourteen days of receiving it.";
const std::string NOTE = "See schedule 2 for the goods.";

// The extended part, which holds replies and resolved flags, is added only when entries are given.
// A rider without it is therefore the usual case, and the tests that pass none have no threads to
// carry over.
TestPackage rider_with(const std::string& body, const std::string& comments, const std::string& extended = "") {
    TestPackage package = TestPackage::word(body);
    package.add("word/comments.xml", comments_part(comments));
    if (!extended.empty()) package.add("word/commentsExtended.xml", extended_part(extended));
    return package;
}

// The vector may be a temporary, because the reference returned is to the record its pointer leads
// to and not to the vector. That record has to outlive the reference, so callers keep their
// CommentRun in a named variable.
const Change& only(const std::vector<const Change*>& records) {
    EXPECT_EQ(records.size(), 1u);
    return *records.front();
}

// The rider splits the paragraph into three runs and the main document has it in one, so the range
// can only come out right if it is carried over by text position. The rider's id 4 becomes 0, the
// first free id in a main document without comments.
TEST(RiderComments, LandOnTheSameWordsWhenTheParagraphReadsTheSame) {
    const CommentRun run(TestPackage::word(p(PAYMENT) + p(DELIVERY)),
                         rider_with(p(PAYMENT) + commented(4, "The Supplier shall ", "deliver the goods",
                                                           " within thirty days of the order."),
                                    comment(4, "Ann", "Which goods?", "1A2B3C4D")));
    const Change& record = only(run.records(Kind::comment));
    EXPECT_EQ(record.status, Status::applied);
    EXPECT_EQ(record.note, "");
    // The context is the full text of the commented paragraph, not just the commented words.
    EXPECT_EQ(record.context, DELIVERY);
    EXPECT_EQ(record.text, U"Which goods?");
    EXPECT_EQ(run.covered("0"), U"deliver the goods");
    // Without a "CommentReference" style in the main document the mark has no run properties, and
    // the copy loses the styles the main document lacks.
    const Element reference = run.body().descendants(w("commentReference")).front();
    EXPECT_FALSE(reference.parent().child(w("rPr")));
    EXPECT_TRUE(run.comments->root().descendants(w("pStyle")).empty());
    EXPECT_EQ(run.comments->root().child(w("comment")).attribute(w("author")), "Ann");
    // The comment does have a paragraph id of its own, but the rider has no reply or resolved
    // entry for it, so no extended part is written.
    EXPECT_FALSE(run.extended.has_value());
    EXPECT_EQ(run.schema_failures(), "");
    EXPECT_THAT(run.outcome.check, ::testing::StartsWith("PASSED"));
}

// The main paragraph has "supply the products" where the rider has "deliver the goods", and the
// rest is the same. The paragraph is still recognised, but the commented words have no
// counterpart, so the range widens to all of it. This counts as applied with a note, not as a case
// for review.
TEST(RiderComments, CoverTheWholeParagraphWhenTheirWordsReadDifferently) {
    const CommentRun run(TestPackage::word(p("The Supplier shall supply the products within thirty days of the order.")),
                         rider_with(commented(1, "The Supplier shall ", "deliver the goods",
                                              " within thirty days of the order."),
                                    comment(1, "Ann", "Which goods?")));
    const Change& record = only(run.records(Kind::comment));
    EXPECT_EQ(record.status, Status::applied);
    EXPECT_EQ(record.note, COMMENT_WHOLE_PARAGRAPH_NOTE);
    EXPECT_EQ(run.covered("0"), U"The Supplier shall supply the products within thirty days of the order.");
}

// Neither commented paragraph exists in the main document beforehand. Both arrive there through
// the transfer itself, so the comments can only be placed once their paragraphs have been
// inserted.
TEST(RiderComments, LandOnTheNewParagraphTheyWereOn) {
    // An insertion inside the paragraph mark's properties says that the paragraph itself is new,
    // not just its words.
    const std::string mark_inserted =
        R"(<w:pPr><w:rPr><w:ins w:id="90" w:author="Ann" w:date="2026-11-03T10:15:00Z"/></w:rPr></w:pPr>)";
    // The second new paragraph is built from three insertions, with the comment on the middle one.
    // "Interest runs " is 14 characters and "from the due date" is 17, so the comment has to run
    // from position 14 to 31 of the paragraph, leaving out the opening words and the full stop.
    const CommentRun run(TestPackage::word(p(PAYMENT) + p(DELIVERY)),
                         rider_with(p(PAYMENT) + "<w:p>" + mark_inserted + range_start(3) +
                                        ins("Late payments carry interest.") + range_end(3) + mark(3) + "</w:p>" +
                                        "<w:p>" + mark_inserted + ins("Interest runs ", 5) + range_start(4) +
                                        ins("from the due date", 6) + range_end(4) + mark(4) + ins(".", 7) + "</w:p>" +
                                        p(DELIVERY),
                                    comment(3, "Ann", "New clause, please check.") + comment(4, "Ann", "Which date?")));
    const std::vector<const Change*> records = run.records(Kind::comment);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->status, Status::applied);
    EXPECT_EQ(records[1]->status, Status::applied);
    EXPECT_EQ(records[1]->note, "");
    EXPECT_EQ(run.covered("0"), U"Late payments carry interest.");
    // Inside the inserted text, on its own words, with the mark after the insertion.
    EXPECT_EQ(run.covered("1"), U"from the due date");
}

TEST(RiderComments, GoToTheNearestParagraphForReviewWhenTheirOwnIsNotThere) {
    // The third paragraph reads nothing like anything in the main document; the first was matched
    // for its insertion, so it stands in.
    const CommentRun run(
        TestPackage::word(p(PAYMENT) + p(DELIVERY) + p("Notices go to the registered office.")),
        rider_with("<w:p>" + r("The Buyer shall pay every invoice") + ins(" promptly") +
                       r(" within fourteen days of receiving it.") + "</w:p>" + p(DELIVERY) +
                       commented(2, "", "Force majeure excuses neither party from paying.", ""),
                   comment(2, "Ann", "Is this wanted?")));
    const Change& record = only(run.records(Kind::comment));
    EXPECT_EQ(record.status, Status::review);
    EXPECT_EQ(record.reason, COMMENT_NEAREST_REASON);
    // The paragraph before the commented one in the rider, DELIVERY, is closer, yet the comment
    // goes to the payment paragraph, which received a change. The expected text includes "
    // promptly", so the range covers the paragraph as it reads after the transfer.
    EXPECT_EQ(run.covered("0"), U"The Buyer shall pay every invoice promptly within fourteen days of receiving it.");
}

// Both documents have the same header, so the comment's place could be found by its text. It is
// refused because of the kind of story it stands in, and the reason checked below says so.
TEST(RiderComments, InAHeaderAreListedForReviewAndNotCopied) {
    const std::string header = std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "<w:hdr " +
                               testing::WORD_NAMESPACES + ">" + commented(0, "", "Draft", "") + "</w:hdr>";
    TestPackage rider = rider_with(p(DELIVERY), comment(0, "Ann", "Remove before sending."));
    rider.add("word/header1.xml", header);
    TestPackage main = TestPackage::word(p(DELIVERY));
    main.add("word/header1.xml", header);
    CommentRun run(main, rider);
    const Change& record = only(run.records(Kind::comment));
    EXPECT_EQ(record.status, Status::review);
    EXPECT_EQ(record.reason, COMMENT_IN_HEADER_REASON);
    // The review comment about it is the only comment in the output.
    EXPECT_EQ(run.comment_ids(), std::vector<std::string>{"0"});
    // The author tells the two kinds of comment apart: a copied one would carry Ann's name, while
    // this one was written by the transfer.
    EXPECT_EQ(run.comments->root().child(w("comment")).attribute(w("author")), "Corvalen");
}

// One comment in the main document accounts for one comment in the rider, not for each that reads
// like it. Of Ann's two, the first is matched to the existing comment 0 and the second is added as
// comment 1.
TEST(RiderComments, AlreadyInTheMainDocumentAreCountedOnce) {
    TestPackage main = TestPackage::word(commented(0, "The Supplier shall ", "deliver the goods",
                                                   " within thirty days of the order."));
    main.add("word/comments.xml", comments_part(comment(0, "Ann", "Which goods?")));
    // The two differ only in their white space and stand on the same words, so a check that merely
    // asked whether such a comment exists could drop both.
    const std::string twice = comment(0, "Ann", "Which goods?") + comment(1, "Ann", "Which   goods?");
    const CommentRun run(main, rider_with("<w:p>" + r("The Supplier shall ") + range_start(0) + range_start(1) +
                                              r("deliver the goods") + range_end(0) + mark(0) + range_end(1) +
                                              mark(1) + r(" within thirty days of the order.") + "</w:p>",
                                          twice));
    const std::vector<const Change*> records = run.records(Kind::comment);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->status, Status::already);
    EXPECT_EQ(records[0]->reason, COMMENT_ALREADY_REASON);
    EXPECT_EQ(records[1]->status, Status::applied);
    EXPECT_THAT(run.comment_ids(), ElementsAre("0", "1"));
    EXPECT_EQ(run.covered("1"), U"deliver the goods");
}

TEST(RiderComments, KeepTheirThreadsAndResolvedFlags) {
    // Ann's comment, Ben's reply to it (resolved), and Ben's reply to a comment by Cleo, who is not
    // selected: that reply stands on its own. An entry for a paragraph id no comment has is ignored.
    const std::string body = "<w:p>" + r("The Supplier shall ") + range_start(0) + range_start(1) + range_start(2) +
                             r("deliver the goods") + range_end(0) + mark(0) + range_end(1) + mark(1) + range_end(2) +
                             mark(2) + r(" within thirty days of the order.") + "</w:p>";
    // Cleo's comment has no markers in the body and she is not selected, so it yields neither a
    // copy nor a record. It is here so that Ben's second comment replies to something that stays
    // behind.
    const std::string comments = comment(0, "Ann", "Which goods?", "00000A01") +
                                 comment(1, "Ben", "The ones in schedule 2.", "00000B01") +
                                 comment(2, "Ben", "Agreed.", "00000B02") + comment(3, "Cleo", "Fine by me.", "00000C01");
    // The arguments are the paragraph id, the resolved flag and, for a reply, the paragraph id of
    // the comment it answers. Read in order: Ann's comment is open, Ben's answer to her is
    // resolved, and his answer to Cleo is open.
    const std::string threads = comment_ex("00000A01", "0") + comment_ex("00000B01", "1", "00000A01") +
                                comment_ex("00000B02", "0", "00000C01") + comment_ex("0000FFFF", "1", "00000A01");
    const CommentRun run(TestPackage::word(p(DELIVERY)), rider_with(body, comments, threads), {"Ann", "Ben"});
    ASSERT_EQ(run.records(Kind::comment).size(), 3u);
    ASSERT_TRUE(run.extended.has_value());
    // The copies get newly drawn paragraph ids, so the expected values are read from the output
    // instead of being written out here.
    std::vector<std::string> para_ids;
    for (Element copied : run.comments->root().children(w("comment")))
        para_ids.push_back(copied.child(w("p")).attribute_or(w14("paraId"), ""));
    ASSERT_EQ(para_ids.size(), 3u);
    const std::vector<Element> entries = run.extended->root().child_elements();
    ASSERT_EQ(entries.size(), 3u);
    const QName para_id = {W15_NS, "paraId"}, done = {W15_NS, "done"}, parent = {W15_NS, "paraIdParent"};
    // The entries stand in the same order as the copied comments, and each is tied to its comment
    // by paragraph id, not by comment id.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(entries[i].attribute(para_id), para_ids[i]);
    EXPECT_EQ(entries[0].attribute(done), "0");
    EXPECT_FALSE(entries[0].has_attribute(parent));
    EXPECT_EQ(entries[1].attribute(done), "1");
    // The link to the parent is translated: the rider's 00000A01 becomes the new id of Ann's copy.
    // Carrying the old value over would leave the reply pointing at a paragraph the output doesn't
    // have.
    EXPECT_EQ(entries[1].attribute(parent), para_ids[0]);
    // The comment answered here was not copied, so the link is dropped and the reply becomes a
    // comment of its own, keeping its words.
    EXPECT_FALSE(entries[2].has_attribute(parent));
    for (const std::string& id : para_ids) {
        EXPECT_EQ(id.size(), 8u);
        // Comparing as strings gives the numeric order, because the ids have eight characters and
        // the digits sort before the upper-case letters. The range also shows that the rider's ids
        // were not reused, since one such as 00000A01 lies below 10000000.
        EXPECT_TRUE(id >= "10000000" && id <= "7FFFFFFE") << id;
    }
    // Both parts are registered once.
    const ZipReader result = ZipReader::open(run.folder / "out.docx");
    // Read back from the saved file. A part is found by Word only when the content types declare
    // it and the document's relationships point to it, so both entries are needed besides the part
    // itself.
    const std::string types = result.read(*result.find("[Content_Types].xml"));
    EXPECT_NE(types.find("/word/commentsExtended.xml"), std::string::npos);
    EXPECT_NE(result.read(*result.find("word/_rels/document.xml.rels")).find(REL_COMMENTS_EXTENDED), std::string::npos);
    EXPECT_EQ(run.schema_failures(), "");
}

// Ids are handed out in a fixed order: the main document's five comments keep 0 to 4, the copied
// comment takes 5 in place of its rider id 9, and the review comment about the deletion takes 6.
// Copied and review comments share one part, so a clash would attach a comment to another one's
// words.
TEST(RiderComments, TakeIdsAfterTheMainDocumentsAndReviewCommentsFollowThem) {
    std::string existing;
    for (int id = 0; id < 5; ++id) existing += comment(id, "Dora", "Note " + std::to_string(id));
    TestPackage main = TestPackage::word(p(PAYMENT) + p(DELIVERY));
    main.add("word/comments.xml", comments_part(existing));
    // The deletion cannot be placed, so a review comment joins the copied one.
    const CommentRun run(main, rider_with("<w:p>" + r("The Buyer shall pay ") +
                                              R"(<w:del w:id="5" w:author="Ann"><w:r><w:delText>no </w:delText></w:r></w:del>)" +
                                              r("invoice within fourteen days of receiving it.") + "</w:p>" +
                                              commented(9, "The Supplier shall ", "deliver the goods",
                                                        " within thirty days of the order."),
                                          comment(9, "Ann", "Which goods?")));
    EXPECT_THAT(run.comment_ids(), ElementsAre("0", "1", "2", "3", "4", "5", "6"));
    EXPECT_EQ(run.covered("5"), U"deliver the goods");
    // The count is of review comments alone. The copied comment is not in it, though the output
    // gained two.
    EXPECT_EQ(run.outcome.comments_added, 1);
}

// The option turns off the comments that the transfer writes about its own results. It does not
// touch the rider's comments, which are content to be carried over, so the count is 0 while the
// output still holds one comment.
TEST(RiderComments, AreCopiedWithReviewCommentsTurnedOff) {
    TransferOptions options;
    options.comments = false;
    const CommentRun run(TestPackage::word(p(DELIVERY)),
                         rider_with(commented(1, "The Supplier shall ", "deliver the goods",
                                              " within thirty days of the order."),
                                    comment(1, "Ann", "Which goods?")),
                         {"Ann"}, options);
    EXPECT_EQ(only(run.records(Kind::comment)).status, Status::applied);
    EXPECT_EQ(run.outcome.comments_added, 0);
    EXPECT_EQ(run.comment_ids(), std::vector<std::string>{"0"});
}

TEST(RiderComments, TakeTheirLinksAlongOrAreRefusedWhenTheLinkIsMissing) {
    // The id rId9 means nothing by itself: it is looked up in the relationships of the part the
    // link stands in, here those of the comments part and not those of the document.
    const std::string link = R"(<w:hyperlink r:id="rId9"><w:r><w:t>see here</w:t></w:r></w:hyperlink>)";
    const std::string body =
        commented(1, "The Supplier shall ", "deliver the goods", " within thirty days of the order.");
    // With the comment's relationship in the rider, the link travels into the result's comments part.
    TestPackage rider = rider_with(body, comment(1, "Ann", "Which goods?", "", link));
    // The target is external, so there is no part to bring along, only the relationship entry.
    rider.add("word/_rels/comments.xml.rels",
              R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
              R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" )"
              R"(Target="https://example.com/goods" TargetMode="External"/></Relationships>)");
    const CommentRun carried(TestPackage::word(p(DELIVERY)), rider);
    EXPECT_EQ(only(carried.records(Kind::comment)).status, Status::applied);
    // The id is taken from the copied link and then looked up in the saved relationships, so the
    // test holds whether or not the relationship was renumbered on the way.
    const std::string id = carried.comments->root().descendants(w("hyperlink")).front().attribute_or(QName{R_NS, "id"}, "");
    const ZipReader result = ZipReader::open(carried.folder / "out.docx");
    ASSERT_TRUE(result.find("word/_rels/comments.xml.rels").has_value());
    const std::string rels = result.read(*result.find("word/_rels/comments.xml.rels"));
    EXPECT_NE(rels.find("Id=\"" + id + "\""), std::string::npos) << rels;
    EXPECT_NE(rels.find("https://example.com/goods"), std::string::npos);
    EXPECT_EQ(carried.schema_failures(), "");

    // Without it, the comment is listed for review and not copied.
    const CommentRun refused(TestPackage::word(p(DELIVERY)), rider_with(body, comment(1, "Ann", "Which goods?", "", link)));
    const Change& record = only(refused.records(Kind::comment));
    EXPECT_EQ(record.status, Status::review);
    // Only the presence of a reason is checked, so its wording can change without breaking this
    // test.
    EXPECT_FALSE(record.reason.empty());
    EXPECT_EQ(refused.comment_ids(), std::vector<std::string>{"0"});  // the review comment only
}

// Markers as riders should not have them: missing, doubled, in the wrong order, in two stories.
TEST(RiderComments, WithBrokenMarkersArePlacedOrRefusedNeverLost) {
    // An empty `covered` also fits a comment that is placed but spans no words, as in "only the
    // mark". The status is what tells that apart from a refused comment.
    struct Case {
        const char* name;
        std::string body;
        Status status;
        const char* reason;
        std::u32string covered;  // empty when not placed
        std::string footnote = p(NOTE);
    };
    // Each commented paragraph still reads as DELIVERY, so what differs between the cases is the
    // markers and not the matching of the paragraph.
    const std::string rest = " within thirty days of the order.";
    // The reference mark decides whether a comment is placed: a start alone is refused, a mark
    // alone gives a comment on a point. Where start and end don't form a range, because the end
    // comes first or is in another paragraph or story, the whole paragraph holding the start is
    // covered. The expected text then begins with "The Supplier shall ", which stands before the
    // start marker. A start between paragraphs counts as the beginning of the next one, so that
    // range runs from its first word to "goods".
    const Case cases[] = {
        {"no markers", p(DELIVERY), Status::review, COMMENT_NOT_IN_RIDER_REASON, U""},
        {"only a start", "<w:p>" + r("The Supplier shall ") + range_start(1) + r("deliver the goods" + rest) + "</w:p>",
         Status::review, COMMENT_NOT_IN_RIDER_REASON, U""},
        {"only the mark", "<w:p>" + r("The Supplier shall deliver the goods") + mark(1) + r(rest) + "</w:p>",
         Status::applied, "", U""},
        {"doubled, the first pair counts",
         "<w:p>" + r("The Supplier shall ") + range_start(1) + r("deliver") + range_end(1) + mark(1) +
             r(" the goods") + range_start(1) + range_end(1) + r(rest) + "</w:p>",
         Status::applied, "", U"deliver"},
        {"end before start",
         "<w:p>" + r("The Supplier shall ") + range_end(1) + mark(1) + r("deliver the goods") + range_start(1) +
             r(rest) + "</w:p>",
         Status::applied, "", U"The Supplier shall deliver the goods within thirty days of the order."},
        {"end in another paragraph before the start",
         "<w:p>" + r(PAYMENT) + range_end(1) + mark(1) + "</w:p><w:p>" + r("The Supplier shall ") + range_start(1) +
             r("deliver the goods" + rest) + "</w:p>",
         Status::applied, "", U"The Supplier shall deliver the goods within thirty days of the order."},
        {"start between paragraphs",
         range_start(1) + "<w:p>" + r("The Supplier shall deliver the goods") + range_end(1) + mark(1) + r(rest) +
             "</w:p>",
         Status::applied, "", U"The Supplier shall deliver the goods"},
        {"end in another story",
         "<w:p>" + r("The Supplier shall ") + range_start(1) + r("deliver the goods" + rest) + "</w:p>", Status::applied,
         "", U"The Supplier shall deliver the goods within thirty days of the order.",
         "<w:p>" + r("See schedule 2 ") + range_end(1) + mark(1) + r("for the goods.") + "</w:p>"},
    };
    // Gives both documents a second story with one footnote. Its text is the same in both, also in
    // the last case, where the sentence is only split around the end marker and the mark.
    const auto footnotes = [](const std::string& paragraph) {
        return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "<w:footnotes " +
               testing::WORD_NAMESPACES + R"(><w:footnote w:id="1">)" + paragraph + "</w:footnote></w:footnotes>";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPackage main = TestPackage::word(p(PAYMENT) + p(DELIVERY));
        main.add("word/footnotes.xml", footnotes(p(NOTE)));
        TestPackage rider = rider_with(p(PAYMENT) + c.body, comment(1, "Ann", "Which goods?"));
        rider.add("word/footnotes.xml", footnotes(c.footnote));
        // With review comments on, a refused comment would leave a review comment in the output.
        // Turning them off means that whatever comment is found there is a copied one.
        const CommentRun run(main, rider, {"Ann"}, [] {
                                 TransferOptions options;
                                 options.comments = false;
                                 return options;
                             }());
        const Change& record = only(run.records(Kind::comment));
        EXPECT_EQ(record.status, c.status);
        EXPECT_EQ(record.reason, c.reason);
        if (c.status == Status::applied) {
            // Being placed and covering words are checked apart, because "only the mark" gives a
            // value that is an empty text. A failure here ends the whole test, so the remaining
            // cases would not run.
            ASSERT_TRUE(run.covered("0").has_value());
            EXPECT_EQ(*run.covered("0"), c.covered);
            EXPECT_EQ(run.schema_failures(), "");
        } else {
            // A refused comment leaves nothing behind in the output. It is not lost, because its
            // record above still gives the reason.
            EXPECT_TRUE(run.comment_ids().empty());
        }
    }
}

// The whole job at once: two authors' comments, a resolved reply, and an inserted cross-reference.
TEST(RiderComments, TravelWithTheirThreadsBesideLinkedCrossReferences) {
    const std::string clause = "Definitions apply throughout this agreement.";
    // A field is spread over several runs: begin, instruction, separator, the shown result "1" and
    // end. Word needs them complete and in this order, so the insertion has to travel as a whole.
    // The instruction refers to the bookmark by name.
    const std::string field =
        R"(<w:ins w:id="3" w:author="Ann" w:date="2026-11-03T10:15:00Z"><w:r><w:t xml:space="preserve"> (see clause </w:t></w:r>)"
        R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> REF _Ref7 \h </w:instrText></w:r>)"
        R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)"
        R"(<w:r><w:t>)</w:t></w:r></w:ins>)";
    // The bookmark is plain content in the rider, not a tracked change, and the main document's
    // clause lacks it. Ranges 5 and 6 lie on the same words, as Word writes a comment and its
    // reply.
    const std::string rider_body =
        R"(<w:p><w:bookmarkStart w:id="0" w:name="_Ref7"/>)" + r(clause) + R"(<w:bookmarkEnd w:id="0"/></w:p>)" +
        "<w:p>" + r("The Buyer shall pay every invoice") + field + r(" within fourteen days of receiving it.") + "</w:p>" +
        "<w:p>" + r("The Supplier shall ") + range_start(5) + range_start(6) + r("deliver the goods") + range_end(5) +
        mark(5) + range_end(6) + mark(6) + r(" within thirty days of the order.") + "</w:p>";
    const CommentRun run(TestPackage::word(p(clause) + p(PAYMENT) + p(DELIVERY)),
                         rider_with(rider_body,
                                    comment(5, "Ann", "Which goods?", "0000A005") +
                                        comment(6, "Ben", "The ones in schedule 2.", "0000B006"),
                                    comment_ex("0000A005", "0") + comment_ex("0000B006", "1", "0000A005")),
                         {"Ann", "Ben"});
    EXPECT_THAT(run.outcome.check, ::testing::StartsWith("PASSED"));
    EXPECT_EQ(run.covered("0"), U"deliver the goods");
    EXPECT_EQ(run.covered("1"), U"deliver the goods");
    ASSERT_TRUE(run.extended.has_value());
    const std::vector<Element> entries = run.extended->root().child_elements();
    ASSERT_EQ(entries.size(), 2u);
    const std::vector<Element> copied = run.comments->root().children(w("comment"));
    ASSERT_EQ(copied.size(), 2u);
    // The reply is listed second and its parent is the first copied comment, under the paragraph
    // id that comment has in the output and not the rider's 0000A005.
    EXPECT_EQ(entries[1].attribute({W15_NS, "paraIdParent"}), copied[0].child(w("p")).attribute(w14("paraId")));
    EXPECT_EQ(entries[1].attribute({W15_NS, "done"}), "1");
    // The reference follows the clause: its bookmark now stands on the main document's clause.
    const std::vector<Element> codes = run.body().descendants(w("instrText"));
    ASSERT_EQ(codes.size(), 1u);
    // The instruction is unchanged, so the bookmark must keep its name for the reference to find
    // it. No bookmark in this main document has taken that name.
    EXPECT_EQ(codes[0].content(), " REF _Ref7 \\h ");
    // The main document was built without bookmarks, so the first one found is the one brought in
    // for the reference.
    const Element bookmark = run.body().descendants(w("bookmarkStart")).front();
    EXPECT_EQ(bookmark.attribute(w("name")), "_Ref7");
    EXPECT_EQ(to_utf8(visible_text(bookmark.parent())), clause);
    EXPECT_EQ(run.schema_failures(), "");
}

// Works on the id source alone, without a transfer. Two sources with the same seed would draw the
// same three ids, which makes the effect of a taken one visible.
TEST(RiderComments, RepeatTheirParagraphIdsForOneSeedAndAvoidTheMainDocuments) {
    ParaIds first(11), second(11);
    std::vector<std::string> drawn;
    for (int i = 0; i < 3; ++i) drawn.push_back(first.next());
    // Marking an id as in use draws nothing from the sequence. The second source therefore still
    // starts with the first id, passes over the second when it comes up, and gives the third.
    second.taken(drawn[1]);
    EXPECT_EQ(second.next(), drawn[0]);
    EXPECT_EQ(second.next(), drawn[2]);  // the taken one is skipped, the sequence otherwise the same
}

}  // namespace
}  // namespace engine
