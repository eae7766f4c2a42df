// Renders the application's icon from its one vector drawing to the picture sizes the window uses:
//
//   corvalen-icons ICON.svg OUT_FOLDER
//
// writes corvalen_icon.png (256 pixels, the window icon), corvalen_icon_64.png (the about window) and
// corvalen_icon_44.png (the header).
#include <iostream>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: corvalen-icons ICON.svg OUT_FOLDER\n";
        return 2;
    }
    QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
    if (!drawing.isValid()) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    const struct {
        const char* name;
        int size;
    } icons[] = {{"corvalen_icon.png", 256}, {"corvalen_icon_64.png", 64}, {"corvalen_icon_44.png", 44}};
    for (const auto& icon : icons) {
        QImage picture(icon.size, icon.size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        drawing.render(&painter, QRectF(0, 0, icon.size, icon.size));
        painter.end();
        const QString path = QString::fromLocal8Bit(argv[2]) + "/" + icon.name;
        if (!picture.save(path, "PNG")) {
            std::cerr << "cannot write " << path.toStdString() << '\n';
            return 1;
        }
    }
    return 0;
}
