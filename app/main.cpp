// Starts the program: the "Fusion" style, the main window and the event loop.

#include <QApplication>
#include <QStyleFactory>

#include "app/tab_dialog.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    TabDialog window;
    // An ordinary top-level window: minimise, maximise and close, no help button.
    window.setWindowFlags(Qt::Window);
    window.show();
    return application.exec();
}
