// Turns the user guide's text (Markdown) and the window's pictures into the guide's PDF with Qt's own
// PDF writer:
//
//   corvalen-guide GUIDE.md PICTURES_FOLDER OUT.pdf
//
// Each picture the text names is read from PICTURES_FOLDER and drawn at the width of the text, so a
// missing picture stops the build rather than leaving a gap in the guide.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace {

constexpr double TEXT_WIDTH = 640;  // in the document's units: the A4 text width at 96 dots an inch, less a margin

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: corvalen-guide GUIDE.md PICTURES_FOLDER OUT.pdf\n";
        return 2;
    }
    std::ifstream source(argv[1], std::ios::binary);
    if (!source) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    const QString pictures = QString::fromLocal8Bit(argv[2]);

    QTextDocument guide;
    QFont font("DejaVu Sans");
    font.setPointSizeF(10);
    guide.setDefaultFont(font);
    guide.setDefaultStyleSheet("h1 { color: #1E2B4A; } h2 { color: #1E2B4A; } h3 { color: #2F5DA8; }");
    guide.setMarkdown(QString::fromUtf8(QByteArray::fromStdString(text).replace("{VERSION}", CORVALEN_VERSION)));

    // Every picture at the text's width, read from the pictures folder.
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Picture> found;
    for (QTextBlock block = guide.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (piece.isValid() && piece.charFormat().isImageFormat())
                found.push_back({piece.position(), piece.length(), piece.charFormat().toImageFormat()});
        }
    for (Picture& picture : found) {
        const QString name = picture.format.name();
        QImage image;
        if (!image.load(pictures + "/" + name)) {
            std::cerr << "cannot read the picture " << name.toStdString() << " in " << argv[2] << '\n';
            return 1;
        }
        guide.addResource(QTextDocument::ImageResource, QUrl(name), image);
        const double width = std::min<double>(TEXT_WIDTH, image.width() * 0.62);
        picture.format.setWidth(width);
        picture.format.setHeight(width * image.height() / image.width());
        QTextCursor cursor(&guide);
        cursor.setPosition(picture.position);
        cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
    }

    QPdfWriter writer(QString::fromLocal8Bit(argv[3]));
    writer.setTitle("Corvalen User Guide");
    writer.setCreator("Corvalen");
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                     QPageLayout::Millimeter));
    // Laid out at 96 dots an inch on the page's printable area, so the pictures' width matches the text's.
    writer.setResolution(96);
    guide.setPageSize(writer.pageLayout().paintRectPixels(96).size());
    guide.print(&writer);
    return 0;
}
