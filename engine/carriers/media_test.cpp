// Pictures, charts and hyperlinks carried into the main document, through whole transfers.
#include "engine/carriers/media.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(MediaPaths, ResolveRelativeAndAbsoluteTargetsAndWriteThemBack) {
    struct Case {
        const char* owner;
        const char* target;
        std::optional<std::string> entry;
    };
    const Case cases[] = {
        {"word/document.xml", "media/image1.png", "word/media/image1.png"},
        {"word/charts/chart1.xml", "../embeddings/Book1.xlsx", "word/embeddings/Book1.xlsx"},
        {"word/header2.xml", "./media\\image3.emf", "word/media/image3.emf"},
        // A leading slash names the part from the package root.
        {"word/document.xml", "/word/media/image1.png", "word/media/image1.png"},
        {"word/document.xml", "/media/image1.png", "media/image1.png"},
        {"word/document.xml", "../../outside.png", std::nullopt},
        {"word/document.xml", "media/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_target(c.owner, c.target), c.entry) << c.owner << " " << c.target;

    EXPECT_EQ(relative_target("word/document.xml", "word/media/zl_image1.png"), "media/zl_image1.png");
    EXPECT_EQ(relative_target("word/charts/zl_chart1.xml", "word/embeddings/zl_Book1.xlsx"), "../embeddings/zl_Book1.xlsx");
    EXPECT_EQ(relative_target("word/charts/zl_chart1.xml", "word/charts/colors1.xml"), "colors1.xml");
    EXPECT_EQ(rels_name("word/header1.xml"), "word/_rels/header1.xml.rels");
    EXPECT_EQ(rels_name("word/charts/chart1.xml"), "word/charts/_rels/chart1.xml.rels");
    EXPECT_EQ(fallback_content_type("JPG"), "image/jpeg");
    EXPECT_EQ(fallback_content_type("xyz"), "application/octet-stream");
}

}  // namespace
}  // namespace engine
