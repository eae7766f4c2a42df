// What the editor's tests share: both documents' styles, an editor over a main body built in code,
// the readings of an edited paragraph, and the schema validator run on the saved result.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/editor/editor.h"
#include "engine/package/package.h"
#include "engine/package/records.h"
#include "engine/styles/style_map.h"

namespace engine::testing {

// The selected author; "Bob" is someone else.
inline constexpr const char* ANN = "Ann";
inline constexpr const char* ANN_DATE = "2024-03-01T10:00:00Z";

// What the validator said of a saved package; `ran` is false when python3 is missing.
struct Validation {
    bool ran = false;
    int status = 0;
    std::string output;
};

// A main document (its body built from a snippet) and a rider, with styles on both sides:
//   main:  Normal (default), Heading1 "heading 1", ListNumber "List Number" (numbered, list 7),
//          ListBullet "List Bullet" (numbered, list 8), BodyText "Body Text", Emphasis (character),
//          TableGrid (table);
//   rider: Normal (default), Kop1 "heading 1", RiderOnly "Rider only", ListNumber "List Number"
//          (numbered, list 3), Opsomming "List Bullet" (not numbered), Nadruk "Emphasis" (character),
//          RiderStrong "Rider strong" (character), RiderTable "Rider table" (table).
// The editor selects Ann, starts its ids above `start_id` and leaves out drafting notes with `labels`.
class Documents {
public:
    explicit Documents(std::string main_body, const std::string& rider_body = "", bool main_formatting = true,
                       int start_id = 1, const std::vector<std::u32string>& labels = {});
    Documents(const Documents&) = delete;
    Documents& operator=(const Documents&) = delete;

    Element body() const;
    Element paragraph(int index = 0) const;  // the main document's paragraphs at any depth
    Element rider_paragraph(int index = 0) const;
    std::vector<Element> rider_runs(int paragraph = 0) const;  // the runs of a rider paragraph at any depth
    // Saves the edited main document as a package and validates it against the schemas.
    Validation validate() const;

private:
    std::string main_body_;
    Document main_styles_;
    Document rider_styles_;
    StyleMap styles_;
    PartsMap parts_;
    Document rider_;
    NoteFinder finder_;

public:
    Editor editor;
};

// As the part would serialise it, with Ann's dated stamp (w:author="Ann" w:date="...") written {Ann}.
std::string xml(Element element);
std::string accepted(Element element);  // the text with every change accepted
std::string rejected(Element element);  // the text with every change rejected

// A media bridge that refuses with `reason` when it has one and remembers what it was shown.
class FakeMedia : public MediaHooks {
public:
    std::optional<std::string> reason;
    std::vector<std::pair<Element, Element>> tracked;  // (copy, rider source)

    std::optional<std::string> problem(Element) override { return reason; }
    void track(Element copy, Element source) override { tracked.emplace_back(copy, source); }
};

// A notes bridge that can copy every note or none; a copied reference points at note "99".
class FakeNotes : public NotesHooks {
public:
    bool copyable = true;

    bool can_copy(Element) override { return copyable; }
    void copy(Element reference) override { reference.set_attribute(w("id"), "99"); }
};

// An insertion by Ann of the given rider runs, with an optional context run.
Change insertion(std::vector<Element> runs, Element ctx_run = {}, const char* author = ANN);
// A deletion by Ann of [mstart, mend).
Change deletion(int mstart, int mend);

}  // namespace engine::testing
