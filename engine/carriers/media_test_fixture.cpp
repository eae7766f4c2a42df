// The shared fixture of the media and notes tests.
#include "engine/carriers/media_test_fixture.h"

#include "engine/package/zip.h"
#include "engine/results/self_check.h"

namespace engine::testing {
namespace {

// Builds the packages the carrier tests run on and drives one transfer from end to end. The string
// helpers give XML for relationships, story parts and pictures; package_of puts them around a
// document body with the entries that make it a Word package. CarrierRun writes main.docx and
// rider.docx, transfers into out.docx and loads that result, all in its own temporary folder. Its
// methods then read from the files or the loaded parts, so they depend on the constructor having
// finished.
constexpr const char* DECLARATION = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

}  // namespace

std::string rels_xml(const std::string& relationships) {
    return std::string(DECLARATION) + "\n" +
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" + relationships +
           "</Relationships>";
}

// `root` is the local name, such as "hdr". The namespace declarations go on this element, so
// fragments like picture_run can use the w, wp and r prefixes without declaring them.
std::string part_xml(const std::string& root, const std::string& content) {
    return std::string(DECLARATION) + "\n<w:" + root + " " + WORD_NAMESPACES + ">" + content + "</w:" + root + ">";
}

// `id` ends up in the blip's r:embed and `drawing_id` in wp:docPr. The a and pic prefixes are
// declared inside the fragment, so it can be placed in any part that declares w, wp and r.
std::string picture_run(const std::string& id, int drawing_id) {
    return R"(<w:r><w:drawing><wp:inline><wp:extent cx="9525" cy="9525"/><wp:docPr id=")" + std::to_string(drawing_id) +
           R"(" name="Picture"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
           R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
           R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr>)"
           R"(<pic:cNvPr id="0" name="image.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=")" +
           id +
           R"("/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/>)"
           R"(<a:ext cx="9525" cy="9525"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>)"
           R"(</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";
}

TestPackage package_of(const FixtureDocument& document) {
    TestPackage package;
    package
        .add("[Content_Types].xml",
             std::string(DECLARATION) + "\n" +
                 R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                 R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                 R"(<Default Extension="xml" ContentType="application/xml"/>)"
                 R"(<Override PartName="/word/document.xml" )"
                 R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)" +
                 document.types + "</Types>")
        .add("_rels/.rels",
             rels_xml(R"(<Relationship Id="rId1" )"
                      R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
                      R"(Target="word/document.xml"/>)"))
        .add("word/document.xml", document_xml(document.body));
    // Empty relationships leave the part out altogether. A test can then supply its own bytes for
    // that name through `entries`, or see a part made from nothing.
    if (!document.document_rels.empty()) package.add("word/_rels/document.xml.rels", rels_xml(document.document_rels));
    for (const auto& [name, bytes] : document.entries) package.add(name, bytes);
    return package;
}

// Both inputs must be on disk before the transfer and the result is loaded after it. An exception
// from the transfer leaves the constructor, so a test that expects one calls transfer_documents
// itself.
CarrierRun::CarrierRun(const FixtureDocument& main, const FixtureDocument& rider, const TransferOptions& options) {
    package_of(main).write(folder / "main.docx");
    package_of(rider).write(folder / "rider.docx");
    outcome = transfer_documents(folder / "rider.docx", folder / "main.docx", folder / "out.docx", {"Ann"}, options);
    output = load_parts(folder / "out.docx");
}

std::string CarrierRun::entry(const std::string& name) const {
    // Opens the result again on each call and reads raw bytes, which also reaches entries that
    // aren't XML. A missing entry and an empty one look the same.
    return read_entry(Package::open(folder / "out.docx"), name).value_or(std::string());
}

int CarrierRun::count(Status status) const {
    int found = 0;
    for (const Change& record : outcome.records) found += record.status == status;
    return found;
}

std::vector<std::u32string> CarrierRun::rejected(const std::string& part) const {
    return reject_view(output.find(part)->root());
}

std::vector<std::u32string> CarrierRun::main_rejected(const std::string& part) const {
    // Reads the input file again, not the result, so it gives an independent side to compare
    // `rejected` with.
    return reject_view(load_parts(folder / "main.docx").find(part)->root());
}

// The qualified name reaches the free function; unqualified, it would find this method.
std::string CarrierRun::schema_failures() const { return testing::schema_failures(folder / "out.docx"); }

}  // namespace engine::testing
