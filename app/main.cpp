// The desktop application: one window over the engine.
#include <QApplication>

#include "engine/package/xml.h"

#include "app/app.h"

int main(int argc, char** argv) {
    engine::initialise_xml();  // before any background task parses
    QApplication application(argc, argv);
    app::App window;
    window.show();
    return QApplication::exec();
}
