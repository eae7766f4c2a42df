// The change records.
#include "engine/package/records.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Checks the starting state of a change record, a sample of the vocabulary words, and the rule by
// which a rider paragraph counts as new.
TEST(Change, StartsPendingAndUnplaced) {
    const Change change(Kind::ins, "Ann", std::nullopt);
    EXPECT_EQ(change.status, Status::pending);
    EXPECT_EQ(change.mstart, -1);
    EXPECT_EQ(change.mend, -1);
    EXPECT_TRUE(change.text.empty() && change.reason.empty() && change.note.empty());
    EXPECT_FALSE(change.check);
    EXPECT_EQ(status_word(Status::not_transferred), "not-transferred");
    EXPECT_EQ(kind_word(Kind::new_para), "new-para");
}

// One paragraph passes through three states: an insertion with empty base text is new, a single
// space of base text ends that, and a format change alone does not make it new.
TEST(RiderPara, IsNewOnlyWhenInsertionsMakeIt) {
    RiderPara paragraph(0, Element(), "Main text");
    paragraph.changes.emplace_back(Kind::ins, "Ann", std::nullopt);
    EXPECT_TRUE(paragraph.is_new());
    paragraph.orig = U" ";  // whitespace is base text
    EXPECT_FALSE(paragraph.is_new());
    paragraph.orig.clear();
    paragraph.changes.front().kind = Kind::format;
    EXPECT_FALSE(paragraph.is_new());
}

}  // namespace
}  // namespace engine
