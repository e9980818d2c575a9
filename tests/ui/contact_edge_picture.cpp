// Renders the pictures of a contact diagnosis in docs/contact-diagnosis.md (dirty_d3_reads.h): the
// picture alone at its natural size, or with --window WIDTHxHEIGHT the whole window at that size
// with the dump tab showing it under the log of that dump.
//
// Usage: QT_QPA_PLATFORM=offscreen contact_edge_picture OUTPUT.png [--window 800x600]

#include <QApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QTabWidget>
#include <cstdio>

#include "app/tab_dialog.h"
#include "tests/ui/dirty_d3_reads.h"
#include "ui/contact_edge_view.h"
#include "ui/tab_gui.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(arguments.value(3));
    if (!(arguments.size() == 2 ||
          (arguments.size() == 4 && arguments[2] == QStringLiteral("--window") &&
           size.hasMatch()))) {
        std::fprintf(stderr, "usage: contact_edge_picture OUTPUT.png [--window WIDTHxHEIGHT]\n");
        return 2;
    }
    const kestrel::Diagnosis diagnosis = kestrel::uitest::dirty_d3_diagnosis();
    if (arguments.size() == 2) {
        ContactEdgeView view;
        view.set_diagnosis(diagnosis);
        view.resize(view.sizeHint());
        return view.grab().save(arguments[1]) ? 0 : 1;
    }
    TabDialog window;
    auto* tab = qobject_cast<TabGui*>(window.tabs->widget(0));
    for (const char* line :
         {"Reading data from ROM to file:\n/home/me/roms/Sonic The Hedgehog (USA, Europe).md",
          "The two reads differ in 3711 bytes: reading again only the pieces that differ.",
          "Suspect: contact A29 (D3, odd byte, count 3711, confidence high)"})
        tab->info(QString::fromUtf8(line));
    window.resize(size.captured(1).toInt(), size.captured(2).toInt());
    window.show();
    QApplication::processEvents();
    tab->show_diagnosis(diagnosis);
    QApplication::processEvents();
    return window.grab().save(arguments[1]) ? 0 : 1;
}
