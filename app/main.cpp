// The desktop application: one window over the engine.
#include <QApplication>

#include "app/app.h"

int main(int argc, char** argv) {
    app::prepare_process();
    QApplication application(argc, argv);
    app::App window;
    window.show();
    return QApplication::exec();
}
