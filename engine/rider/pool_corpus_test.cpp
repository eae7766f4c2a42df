// Reading every pool of every real document with tracked changes as a rider.
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/package/package.h"
#include "engine/package/test_docx.h"
#include "engine/package/text.h"
#include "engine/rider/pool.h"

namespace engine {
namespace {

std::filesystem::path real_dir() { return testing::corpus_dir() / "real"; }

// A real document and its authors in census order, from the manifest's `census` column
// ("Name=changes+comments;..."), for the documents that have tracked changes.
struct Rider {
    std::string file;
    std::vector<std::string> authors;
};

std::vector<Rider> riders_with_changes() {
    std::ifstream in(real_dir() / "MANIFEST.tsv");
    std::vector<Rider> riders;
    std::vector<std::string> header;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
        if (header.empty()) {
            header = fields;
            continue;
        }
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < header.size(); ++i) row[header[i]] = i < fields.size() ? fields[i] : "";
        Rider rider{row["file"], {}};
        int changes = 0;
        std::stringstream census(row["census"]);
        for (std::string entry; std::getline(census, entry, ';');) {
            const std::size_t equals = entry.rfind('=');
            const std::size_t plus = entry.rfind('+');
            if (equals == std::string::npos || plus == std::string::npos || plus < equals) continue;
            rider.authors.push_back(entry.substr(0, equals));
            changes += std::stoi(entry.substr(equals + 1, plus - equals - 1));
        }
        if (changes > 0) riders.push_back(std::move(rider));
    }
    return riders;
}

// No rider here is read against a main document with tracked changes of its own, so nobody is
// accepted and the base text of every paragraph read on its own is its reject-all reading, whoever is
// selected: selected authors' insertions are changes, other authors' insertions are left out, and
// every deletion stays in.
void check_pool(const RiderPool& pool, std::span<const Element> containers) {
    // Every paragraph of the containers at any depth, in document order, text boxes included.
    std::vector<Element> expected;
    for (Element container : containers)
        for (Element paragraph : container.descendants(w("p"))) expected.push_back(paragraph);
    std::vector<Element> read;
    for (const RiderPara& para : pool.paras) read.push_back(para.element);
    EXPECT_TRUE(read == expected) << read.size() << " paragraphs read of " << expected.size();
    for (const RiderPara& para : pool.paras) {
        SCOPED_TRACE(pool.label + " paragraph " + std::to_string(para.index) + ": " + excerpt(para.orig));
        const int length = length_of(para.orig);
        int previous_start = 0;
        for (const Change& change : para.changes) {
            SCOPED_TRACE(std::string(kind_word(change.kind)) + " " + excerpt(change.text));
            EXPECT_LE(0, change.start);
            EXPECT_LE(change.start, change.end);
            EXPECT_LE(change.end, length);
            EXPECT_LE(previous_start, change.start);
            previous_start = change.start;
            EXPECT_EQ(change.para, para.index);
            EXPECT_GT(change.group, 0);
            if (change.kind == Kind::ins) {
                EXPECT_EQ(change.start, change.end);
                EXPECT_FALSE(change.runs.empty());
            } else if (change.end <= length && change.start >= 0 && change.start <= change.end) {
                // A deletion or formatting change covers exactly its own text of the base text.
                EXPECT_TRUE(para.orig.substr(static_cast<std::size_t>(change.start),
                                             static_cast<std::size_t>(change.end - change.start)) == change.text);
            }
        }
        if (!para.skip) {
            EXPECT_TRUE(para.orig == _reject_text(para.element)) << excerpt(_reject_text(para.element));
        }
    }
    for (const Change& note : pool.notes) {
        EXPECT_TRUE(note.kind == Kind::note || note.kind == Kind::skipped);
        EXPECT_TRUE(note.para >= 0 && note.para < static_cast<int>(pool.paras.size()));
    }
}

TEST(RiderPoolCorpus, ReadsEveryPoolOfEveryRealRiderInLineWithItsRejectedText) {
    const std::vector<Rider> riders = riders_with_changes();
    ASSERT_GT(riders.size(), 50u);
    // Labels that bracketed remarks in real documents may start with, so that cutting runs is tried too.
    const NoteFinder finder({U"DP", U"NTD", U"Note", U"Comment", U"TBC", U"Drafting"});
    int pools = 0;
    for (const Rider& rider : riders) {
        SCOPED_TRACE(rider.file);
        const PartsMap parts = load_parts(real_dir() / rider.file);
        const std::set<std::string> everyone(rider.authors.begin(), rider.authors.end());
        const std::set<std::string> first{rider.authors.front()};
        GroupCounter groups;
        for (const Pool& pool : POOLS) {
            const std::vector<Element> containers = engine::containers(parts, pool.name);
            for (const std::set<std::string>* selected : {&everyone, &first}) {
                SCOPED_TRACE(std::string(pool.label) + (selected == &first ? ", first author" : ", all authors"));
                const RiderPool read(pool.label, containers, *selected, groups, {},
                                     selected == &everyone ? finder : inactive_finder());
                check_pool(read, containers);
                ++pools;
            }
        }
    }
    EXPECT_GT(pools, 500);
}

}  // namespace
}  // namespace engine
