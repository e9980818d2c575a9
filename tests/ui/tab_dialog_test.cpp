// The main window: title, size, console buttons and the way it closes.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLayout>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/tab_dialog.h"
#include "tests/ui/dirty_d3_reads.h"
#include "tests/ui/log_view.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/contact_edge_view.h"
#include "ui/dat_panel.h"
#include "ui/history_panel.h"
#include "ui/saves_panel.h"
#include "ui/settings.h"
#include "ui/tab_gui.h"

using kestrel::uitest::log_lines;

namespace {

TabGui* dump_tab(const TabDialog& window) {
    return qobject_cast<TabGui*>(window.tabs->widget(0));
}

QImage picture(const QIcon& icon) {
    return icon.pixmap(QSize(36, 36)).toImage();
}

QImage resource_picture(const char* path) {
    return picture(QIcon(QString::fromLatin1(path)));
}

// Where `widget` is, named for a failure message.
QString where(const QWidget* widget) {
    const QRect g = widget->geometry();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

// Every shown widget under `root`: no two children of one parent overlap, and every button
// and check box has at least the room its text asks.
QStringList layout_faults(const QWidget* root) {
    QStringList faults;
    QList<const QWidget*> parents{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        parents << child;
    for (const QWidget* parent : parents) {
        if (!parent->isVisible())
            continue;
        QList<const QWidget*> shown;
        for (const QObject* object : parent->children()) {
            const auto* child = qobject_cast<const QWidget*>(object);
            if (child != nullptr && child->isVisible() && !child->isWindow())
                shown << child;
        }
        for (int i = 0; i < shown.size(); ++i) {
            for (int j = i + 1; j < shown.size(); ++j) {
                if (shown[i]->geometry().intersects(shown[j]->geometry()))
                    faults << where(shown[i]) + QStringLiteral(" overlaps ") + where(shown[j]);
            }
        }
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        const QSize least = button->minimumSizeHint();
        if (button->isVisible() && !button->text().isEmpty() &&
            (button->width() < least.width() || button->height() < least.height()))
            faults << where(button) + QStringLiteral(" cuts \"") + button->text() +
                          QStringLiteral("\"");
    }
    return faults;
}

}  // namespace

class TabDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void start_up();
    void console_buttons();
    void console_buttons_select_data();
    void console_buttons_select();
    void console_buttons_do_nothing_on_the_other_tabs_data();
    void console_buttons_do_nothing_on_the_other_tabs();
    void escape_closes_the_window();
    void nothing_overlaps_and_every_button_shows_its_text_data();
    void nothing_overlaps_and_every_button_shows_its_text();
};

void TabDialogTest::start_up() {
    TabDialog window;
    QVERIFY(
        QRegularExpression(
            QStringLiteral("^Kestrel OmniCart client build - [A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}$"))
            .match(window.windowTitle())
            .hasMatch());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // 400 by 300 at least, more where the layout needs it.
    QCOMPARE(window.minimumSize(), window.layout()->totalMinimumSize().expandedTo(QSize(400, 300)));
    window.resize(100, 100);
    QVERIFY(window.width() >= 400 && window.height() >= 300);

    QCOMPARE(window.tabs->count(), 5);
    QCOMPARE(window.tabs->currentIndex(), 0);
    QCOMPARE(window.tabs->tabText(0), QStringLiteral("MD"));
    QCOMPARE(window.tabs->tabText(1), QStringLiteral("DATs"));
    QCOMPARE(window.tabs->widget(1), window.dat_panel);
    QCOMPARE(window.tabs->tabText(2), QStringLiteral("History"));
    QCOMPARE(window.tabs->widget(2), window.history_panel);
    QCOMPARE(window.tabs->tabText(3), QStringLiteral("Saves"));
    QCOMPARE(window.tabs->widget(3), window.saves_panel);
    QCOMPARE(window.tabs->tabText(4), QStringLiteral("About"));
    QVERIFY(dump_tab(window) != nullptr);
    QCOMPARE(dump_tab(window)->console_type, int(kestrel::MD));
}

void TabDialogTest::console_buttons() {
    TabDialog window;
    const QImage md = resource_picture(":/images/md.png");
    const QImage sms = resource_picture(":/images/sms.png");
    QVERIFY(!md.isNull() && !sms.isNull());
    QVERIFY(md != sms);

    QCOMPARE(window.console_buttons[0]->toolTip(), QStringLiteral("MD"));
    QCOMPARE(window.console_buttons[1]->toolTip(), QStringLiteral("SMS"));
    QCOMPARE(picture(window.console_buttons[0]->icon()), md);
    QCOMPARE(picture(window.console_buttons[1]->icon()), sms);
    QCOMPARE(picture(window.tabs->tabIcon(0)), md);
    for (QToolButton* button : window.console_buttons) {
        QCOMPARE(button->iconSize(), QSize(36, 36));
        QVERIFY(button->text().isEmpty());
        QVERIFY(button->isEnabled());
    }
}

// Pressing a console button, also the active one again, relabels the first tab and logs
// the choice in the dump tab.
void TabDialogTest::console_buttons_select_data() {
    QTest::addColumn<QVector<int>>("presses");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("console");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("sms") << QVector<int>{1} << "SMS" << int(kestrel::SMS)
                         << QStringList{"Select SMS."};
    QTest::newRow("sms then md") << QVector<int>{1, 0} << "MD" << int(kestrel::MD)
                                 << QStringList{"Select SMS.", "Select MD."};
    QTest::newRow("active console again") << QVector<int>{0, 0} << "MD" << int(kestrel::MD)
                                          << QStringList{"Select MD.", "Select MD."};
    QTest::newRow("sms twice") << QVector<int>{1, 1} << "SMS" << int(kestrel::SMS)
                               << QStringList{"Select SMS.", "Select SMS."};
}

void TabDialogTest::console_buttons_select() {
    QFETCH(QVector<int>, presses);
    QFETCH(QString, label);
    QFETCH(int, console);
    QFETCH(QStringList, lines);

    TabDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TabGui* tab = dump_tab(window);
    const int start_lines = log_lines(tab->console).size();

    for (int press : presses) {
        QTest::mouseClick(window.console_buttons[press], Qt::LeftButton);
    }
    QCOMPARE(window.tabs->tabText(0), label);
    QCOMPARE(picture(window.tabs->tabIcon(0)),
             resource_picture(console == kestrel::SMS ? ":/images/sms.png" : ":/images/md.png"));
    QCOMPARE(tab->console_type, console);
    QCOMPARE(log_lines(tab->console).mid(start_lines), lines);
    QCOMPARE(tab->settings->rom_combo->currentText(),
             QString::fromLatin1(console == kestrel::SMS ? "256 Kbytes" : "128 Kbytes"));
}

void TabDialogTest::console_buttons_do_nothing_on_the_other_tabs_data() {
    QTest::addColumn<int>("other_tab");
    QTest::newRow("DATs") << 1;
    QTest::newRow("About") << 2;
}

void TabDialogTest::console_buttons_do_nothing_on_the_other_tabs() {
    QFETCH(int, other_tab);
    TabDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TabGui* tab = dump_tab(window);
    QTest::mouseClick(window.console_buttons[1], Qt::LeftButton);
    const QString log = tab->console->toPlainText();

    window.tabs->setCurrentIndex(other_tab);
    QTest::mouseClick(window.console_buttons[0], Qt::LeftButton);
    QTest::mouseClick(window.console_buttons[1], Qt::LeftButton);
    QCOMPARE(window.tabs->tabText(0), QStringLiteral("SMS"));
    QCOMPARE(tab->console_type, int(kestrel::SMS));
    QCOMPARE(tab->console->toPlainText(), log);
    QCOMPARE(window.tabs->currentIndex(), other_tab);

    window.tabs->setCurrentIndex(0);
    QTest::mouseClick(window.console_buttons[0], Qt::LeftButton);
    QCOMPARE(window.tabs->tabText(0), QStringLiteral("MD"));
    QCOMPARE(log_lines(tab->console).last(), QStringLiteral("Select MD."));
}

// Escape closes the window like its close button, which ends the event loop.
void TabDialogTest::escape_closes_the_window() {
    TabDialog window;
    window.setWindowFlags(Qt::Window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy last_window_closed(qApp, &QApplication::lastWindowClosed);

    constexpr int kTimedOut = 2;
    QTimer::singleShot(0, &window, [&window] { QTest::keyClick(&window, Qt::Key_Escape); });
    QTimer::singleShot(10000, qApp, [] { QApplication::exit(kTimedOut); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
    QCOMPARE(last_window_closed.count(), 1);
}

// The dump tab with the picture of a diagnosis under its log, and the DATs tab, at 800 by
// 600 and at the least size the window allows.
void TabDialogTest::nothing_overlaps_and_every_button_shows_its_text_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("page");
    QTest::newRow("dump tab, 800x600") << QSize(800, 600) << 0;
    QTest::newRow("dump tab, least size") << QSize() << 0;
    QTest::newRow("DATs tab, 800x600") << QSize(800, 600) << 1;
    QTest::newRow("DATs tab, least size") << QSize() << 1;
}

void TabDialogTest::nothing_overlaps_and_every_button_shows_its_text() {
    QFETCH(QSize, size);
    QFETCH(int, page);
    TabDialog window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    dump_tab(window)->show_diagnosis(kestrel::uitest::dirty_d3_diagnosis());
    window.tabs->setCurrentIndex(page);
    QApplication::processEvents();
    window.resize(size.isValid() ? size : window.minimumSize());
    QApplication::processEvents();
    if (size.isValid())
        QCOMPARE(window.size(), size);
    QVERIFY(dump_tab(window)->contact_view->isVisibleTo(dump_tab(window)));
    const QStringList faults = layout_faults(&window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

QTEST_MAIN(TabDialogTest)
#include "tab_dialog_test.moc"
