// The About tab: credits and the three links.

#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "ui/about_links.h"
#include "ui/tab_about.h"

namespace {

// The targets of the links a label's text holds, as the label's rich text reads them.
QStringList link_targets(const QLabel* label) {
    QTextDocument document;
    document.setHtml(label->text());
    QStringList targets;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isAnchor()) {
                targets << format.anchorHref();
            }
        }
    }
    return targets;
}

QLabel* label_showing(const TabAbout& tab, const QString& start) {
    for (QLabel* label : tab.frame->findChildren<QLabel*>()) {
        if (label->text().startsWith(start)) {
            return label;
        }
    }
    return nullptr;
}

}  // namespace

class TabAboutTest : public QObject {
    Q_OBJECT

  private slots:
    void credits_name_the_running_toolkit();
    void texts();
    void links_data();
    void links();
};

void TabAboutTest::credits_name_the_running_toolkit() {
    TabAbout tab;
    QLabel* credits = label_showing(tab, QStringLiteral("* Squirrel"));
    QVERIFY(credits != nullptr);
    QCOMPARE(credits->text(),
             QStringLiteral("* Squirrel 3.1 stable\n\n* Qt ") + QString::fromLatin1(qVersion()));
    QVERIFY(!credits->openExternalLinks());
}

void TabAboutTest::texts() {
    TabAbout tab;
    QCOMPARE(tab.frame->title(), QStringLiteral("Kestrel Cartridge Driver/Dumper"));
    QCOMPARE(tab.title_label->text(), QStringLiteral("Kestrel Cartridge Dumper"));
    QCOMPARE(tab.notice_label->text().count(QLatin1Char('\n')), 1);
    QVERIFY(!tab.title_label->openExternalLinks());
    QVERIFY(!tab.notice_label->openExternalLinks());
}

// Each link label opens its address outside the program, with the address as link text.
void TabAboutTest::links_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("target");

    const QString web = QString::fromLatin1(kestrel::kWebSiteAddress);
    const QString forum = QString::fromLatin1(kestrel::kForumAddress);
    const QString email = QString::fromLatin1(kestrel::kSupportEmail);
    QTest::newRow("web site") << "Web site: " << web << web;
    QTest::newRow("forum") << "Support BBS : " << forum << forum;
    QTest::newRow("email") << "Email: " << email << QStringLiteral("mailto:") + email;
}

void TabAboutTest::links() {
    QFETCH(QString, caption);
    QFETCH(QString, address);
    QFETCH(QString, target);

    TabAbout tab;
    QLabel* label = label_showing(tab, caption);
    QVERIFY(label != nullptr);
    QVERIFY(label->openExternalLinks());
    QCOMPARE(link_targets(label), QStringList{target});
    QTextDocument shown;
    shown.setHtml(label->text());
    QCOMPARE(shown.toPlainText(), caption + address);
}

QTEST_MAIN(TabAboutTest)
#include "tab_about_test.moc"
