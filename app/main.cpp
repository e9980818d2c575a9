// Starts the program: the command line (--help, --version), the "Fusion" style, the main
// window and the event loop.

#include <QApplication>
#include <QCommandLineParser>
#include <QStyleFactory>

#include "app/tab_dialog.h"
#include "kestrel_version.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(KESTREL_VERSION));

    // --help and --version print their text and end the program here.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The desktop client of a USB cartridge dumper for Mega Drive and Master System\n"
        "cartridges. The window finds the dumper's drive, identifies the inserted cartridge\n"
        "and dumps its ROM to an image file."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(application);

    // Where QSettings keeps the window's choices, such as the MD save file layout; set after
    // the command line, so that --version still names the program as it was started.
    QApplication::setOrganizationName(QStringLiteral("Kestrel"));
    QApplication::setApplicationName(QStringLiteral("Kestrel"));

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    TabDialog window;
    // An ordinary top-level window: minimise, maximise and close, no help button.
    window.setWindowFlags(Qt::Window);
    window.show();
    return application.exec();
}
