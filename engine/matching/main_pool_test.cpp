// Tests of the main pool: what it indexes, and how its two paragraph matchers share used paragraphs.
#include "engine/matching/main_pool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/package/test_docx.h"
#include "engine/package/text.h"

namespace engine {
namespace {

using testing::body_part;

// The text goes into the XML unescaped, so it must hold no markup characters. An empty string
// still yields a paragraph, one with an empty text run.
std::string _para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// Reads "Zzz qqq 999." now; with the tracked changes rejected, "The Tenant shall pay the rent quarterly."
const std::string CHANGED_PARA =
    R"(<w:p><w:del w:id="1" w:author="A"><w:r>)"
    R"(<w:delText>The Tenant shall pay the rent quarterly.</w:delText></w:r></w:del>)"
    R"(<w:ins w:id="2" w:author="A"><w:r><w:t>Zzz qqq 999.</w:t></w:r></w:ins></w:p>)";

TEST(MainPool, IndexesParagraphsAndRowsAtAnyDepth) {
    const Document part =
        body_part(_para("Recitals") + "<w:tbl><w:tr><w:tc>" + _para("Rent") + "</w:tc><w:tc>" + _para("100") +
                  "</w:tc></w:tr><w:tr><w:tc>" + _para("") + "</w:tc></w:tr></w:tbl>" + _para("Signed"));
    const Element body = part.root().child(w("body"));
    MainPool pool(std::span<const Element>(&body, 1));
    // Items are numbered in document order through the table: Recitals 0, Rent 1, 100 2, the empty
    // cell 3, Signed 4. The empty paragraph keeps its place, so positions stay in step with the
    // matchers.
    ASSERT_EQ(pool.paras().size(), 5u);
    EXPECT_EQ(visible_text(pool.paras()[4]), U"Signed");
    EXPECT_EQ(pool.rows().size(), 2u);
    EXPECT_FALSE(pool.has_changes());
    EXPECT_FALSE(pool.reject_matcher());
    EXPECT_EQ(pool.row_matcher().match(U"Rent | 100"), 0);
    // The second row reads empty too, yet a query of nothing but spaces and bars is turned away
    // before any search.
    EXPECT_EQ(pool.row_matcher().match(U""), std::nullopt);
    EXPECT_EQ(pool.para_matcher().match(U"Signed"), 4);
}

TEST(MainPool, MatchesByRejectedTextWhenTheVisibleTextDiffers) {
    const Document part = body_part(_para("Recitals") + CHANGED_PARA + _para("Signed"));
    const Element body = part.root().child(w("body"));
    MainPool pool(std::span<const Element>(&body, 1));
    ASSERT_TRUE(pool.has_changes());
    // Fatal on failure, because the last check dereferences this optional.
    ASSERT_TRUE(pool.reject_matcher());
    const MatchContext ctx{U"Recitals", U"Signed"};
    // No visible text equals the query, while item 1 equals it once rejected, so the rejected
    // matcher answers before any similarity search over the visible texts.
    EXPECT_EQ(pool.match_paragraph(U"The Tenant shall pay the rent quarterly.", ctx), 1);
    EXPECT_TRUE(pool.para_matcher().is_used(1));
    EXPECT_TRUE(pool.reject_matcher()->is_used(1));
}

TEST(MainPool, AParagraphMatchedByEitherReadingIsUsedUpForBoth) {
    const struct {
        const char* name;
        std::u32string_view first, second;
    } cases[] = {
        {"rejected reading first", U"The Tenant shall pay the rent quarterly.", U"Zzz qqq 999."},
        {"visible reading first", U"Zzz qqq 999.", U"The Tenant shall pay the rent quarterly."},
    };
    for (const auto& [name, first, second] : cases) {
        SCOPED_TRACE(name);
        // Used marks last as long as the pool, so each order of the two readings needs a fresh
        // one.
        const Document part = body_part(_para("Recitals") + CHANGED_PARA + _para("Signed"));
        const Element body = part.root().child(w("body"));
        MainPool pool(std::span<const Element>(&body, 1));
        const MatchContext ctx{U"Recitals", U"Signed"};
        ASSERT_EQ(pool.match_paragraph(first, ctx), 1);
        EXPECT_EQ(pool.match_paragraph(second, ctx), std::nullopt);
        // In the first case this is item 1's own visible text, so the used mark alone keeps the
        // visible matcher from returning it.
        EXPECT_EQ(pool.para_matcher().match(second, ctx), std::nullopt);
    }
}

TEST(MainPool, RejectedTextMatcherTakesOverTheVisibleMatchersUsedParagraphs) {
    // Items 1 and 3 read alike once changes are rejected, and their neighbours support both equally;
    // item 1 is already taken by its visible text, so the rejected reading must give item 3.
    const Document part = body_part(_para("Recitals") + _para("The Tenant shall pay the rent quarterly.") +
                                    _para("Recitals") + CHANGED_PARA + _para("Signed"));
    const Element body = part.root().child(w("body"));
    MainPool pool(std::span<const Element>(&body, 1));
    const MatchContext ctx{U"Recitals", U"Signed"};
    // Asking the visible matcher directly marks item 1 in that matcher only; the rejected one
    // learns of it inside the next call.
    ASSERT_EQ(pool.para_matcher().match(U"The Tenant shall pay the rent quarterly.", ctx), 1);
    // Used items still count as repeats, so the neighbours are consulted even with item 3 alone
    // left: Recitals before it and Signed after it both agree.
    EXPECT_EQ(pool.match_paragraph(U"The Tenant shall pay the rent quarterly.", ctx), 3);
}

TEST(MainPool, TakesTheNextParagraphInOrderWhenBothReadingsFindTheText) {
    // A result read again: the text was struck out where it stood and now reads, inserted, further on.
    const std::string struck = R"(<w:p><w:del w:id="1" w:author="A"><w:r><w:delText>When you click.</w:delText></w:r>)"
                               R"(</w:del></w:p>)";
    const std::string moved = R"(<w:p><w:ins w:id="2" w:author="A"><w:r><w:t>When you click.</w:t></w:r></w:ins></w:p>)";
    const Document part = body_part(_para("Recitals") + struck + _para("Signed") + moved);
    const Element body = part.root().child(w("body"));
    MainPool pool(std::span<const Element>(&body, 1));
    const MatchContext ctx{U"Recitals", U"Signed"};
    // Item 1 matches by its rejected text and item 3 by its visible text. Item 1 wins because it
    // stands between Recitals and Signed, whereas item 3 follows Signed and has nothing after it.
    EXPECT_EQ(pool.match_paragraph(U"When you click.", ctx), 1);
    // With item 1 used up, only item 3 is free and its visible text already equals the query. That
    // text occurs once among the visible ones, so it is taken without asking its neighbours, which
    // would not support it.
    EXPECT_EQ(pool.match_paragraph(U"When you click.", ctx), 3);
}

}  // namespace
}  // namespace engine
