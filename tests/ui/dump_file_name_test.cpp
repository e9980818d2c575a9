// The name Dump proposes: titles cleaned into names both Linux and Windows take, the
// console's extension, and the remembered folder.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/window_home.h"
#include "ui/dump_file_name.h"

namespace {

// UTF-8 bytes of a name, as a file system counts them.
int utf8_bytes(const QString& name) {
    // QString::size() would count UTF-16 units instead: forty three-byte characters measure 40
    // that way but 120 here.
    return name.toUtf8().size();
}

}  // namespace

// Qt Test runs each slot ending in _data first and then its namesake once per row it added;
// folder_of_the_last_dump has no table and runs once. QFETCH finds a column by its text name, so a
// renamed column must change in both functions.
class DumpFileNameTest : public QObject {
    Q_OBJECT

  private slots:
    void safe_file_name_data();
    void safe_file_name();
    void long_titles_are_cut_at_whole_characters_data();
    void long_titles_are_cut_at_whole_characters();
    void proposed_path_data();
    void proposed_path();
    void folder_of_the_last_dump();
    void typed_names_get_the_filters_extension_data();
    void typed_names_get_the_filters_extension();
};

void DumpFileNameTest::safe_file_name_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "James Bond 007 - The Duel (Jpn)"
                           << "James Bond 007 - The Duel (Jpn)";
    // The colon turns into a blank that merges with the blank after it, so no double space is
    // left.
    QTest::newRow("colon") << "Sonic: The Hedgehog"
                           << "Sonic The Hedgehog";
    // Each refused character becomes a blank instead of vanishing, which keeps the words on either
    // side apart.
    QTest::newRow("every refused character") << "a/b\\c:d*e?f\"g<h>i|j"
                                             << "a b c d e f g h i j";
    // The literal is split after \x7f because a hex escape takes every hex digit that follows: the
    // f of "four" would become part of it.
    QTest::newRow("control characters") << QStringLiteral(
                                               "Line\tone\nTwo\x01three\x7f"
                                               "four\u0085five")
                                        << "Line one Two three four five";
    // Runs of blanks shrink to one and the run at the end goes entirely.
    QTest::newRow("header padding") << "KESTREL TEST         CARTRIDGE      "
                                    << "KESTREL TEST CARTRIDGE";
    // Dots and blanks alternate here, so stripping one kind and then the other once would stop too
    // early. Windows does not keep either at the end of a name.
    QTest::newRow("trailing dots and spaces") << "Title . . ."
                                              << "Title";
    QTest::newRow("leading dots would hide the file") << "..hidden"
                                                      << "hidden";
    // The slashes become blanks first, giving ".. .. etc passwd"; the mixed dots and blanks in
    // front are then stripped like those of a hidden name.
    QTest::newRow("path climbing") << "../../etc/passwd"
                                   << "etc passwd";
    QTest::newRow("dots inside stay") << "Dr. Robotnik's Mean Bean Machine"
                                      << "Dr. Robotnik's Mean Bean Machine";
    // Everything here is a refused character or a dot, so the result is empty. QCOMPARE treats a
    // null and an empty QString as equal, so either passes.
    QTest::newRow("nothing usable") << "?*/:." << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("not latin") << QStringLiteral("十六張麻將 タイトル")
                               << QStringLiteral("十六張麻將 タイトル");
    // Windows reserves CON whatever its case, hence the underscore that makes it an ordinary name.
    QTest::newRow("windows device") << "CON"
                                    << "CON_";
    QTest::newRow("windows device, small letters") << "nul"
                                                   << "nul_";
    // The part before the dot decides, since Windows reserves a device name even with an
    // extension. The underscore therefore goes before the dot; "com1.part_" would still name the
    // device.
    QTest::newRow("windows device before a dot") << "com1.part"
                                                 << "com1_.part";
    // The name has to match as a whole, not just begin with CON.
    QTest::newRow("longer word is no device") << "CONSOLE"
                                              << "CONSOLE";
}

void DumpFileNameTest::safe_file_name() {
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(kestrel::safe_file_name(title), name);
}

// Cut to 120 bytes of UTF-8, never inside a character, and no blank left at the end.
void DumpFileNameTest::long_titles_are_cut_at_whole_characters_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");

    QTest::newRow("ascii") << QString(200, QLatin1Char('A')) << QString(120, QLatin1Char('A'));
    // 100 characters take 300 bytes; 120 / 3 = 40 fit exactly.
    QTest::newRow("three-byte characters")
        << QString(100, QChar(0x6E38)) << QString(40, QChar(0x6E38));
    const QString face = QStringLiteral("\U0001F600");  // four bytes, two UTF-16 units
    // The two leading bytes make the limit fall inside a character: 2 + 29 * 4 = 118 bytes fit,
    // and a thirtieth face would make 122. A cut between the two UTF-16 units of a face would fail
    // here as well.
    QTest::newRow("four-byte characters after two bytes")
        << "AA" + face.repeated(40) << "AA" + face.repeated(29);
    // 119 letters and the blank fill the 120 bytes exactly, so the cut drops only the B. The blank
    // is then the last character and must go too, which means trimming has to happen after the
    // cut.
    QTest::newRow("blank at the cut")
        << QString(119, QLatin1Char('A')) + " B" << QString(119, QLatin1Char('A'));
}

void DumpFileNameTest::long_titles_are_cut_at_whole_characters() {
    QFETCH(QString, title);
    QFETCH(QString, name);
    const QString cut = kestrel::safe_file_name(title);
    QCOMPARE(cut, name);
    QVERIFY(utf8_bytes(cut) <= 120);
}

void DumpFileNameTest::proposed_path_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("path");

    QTest::newRow("md") << "Frog Dude (Prototype)"
                        << ".md"
                        << "/dumps/Frog Dude (Prototype).md";
    QTest::newRow("sms") << "20 em 1 (Brazil)"
                         << ".sms"
                         << "/dumps/20 em 1 (Brazil).sms";
    // The extension is joined after cleaning. Cleaning "A/B?.md" in one go would leave a blank
    // before the dot, "A B .md".
    QTest::newRow("cleaned") << "A/B?"
                             << ".md"
                             << "/dumps/A B.md";
    // An empty name must not produce "/dumps/.md", a hidden file with no real name; the dialog
    // gets just the folder, without a slash at the end.
    QTest::newRow("no title: the folder alone") << QString() << ".md"
                                                << "/dumps";
    QTest::newRow("nothing usable: the folder alone") << "..."
                                                      << ".sms"
                                                      << "/dumps";
}

void DumpFileNameTest::proposed_path() {
    QFETCH(QString, title);
    QFETCH(QString, extension);
    QFETCH(QString, path);
    QCOMPARE(kestrel::proposed_dump_path(QStringLiteral("/dumps"), title, extension), path);
}

void DumpFileNameTest::typed_names_get_the_filters_extension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");

    QTest::newRow("no extension") << "/dumps/demo-2"
                                  << "/dumps/demo-2.md";
    QTest::newRow("the filter's") << "/dumps/demo-2.md"
                                  << "/dumps/demo-2.md";
    // An extension the user typed wins over the filter's .md.
    QTest::newRow("another extension stays") << "/dumps/demo-2.bin"
                                             << "/dumps/demo-2.bin";
    // Only the last part of the path counts: a search for a dot in the whole path would find the
    // one in "dumps.old" and add nothing.
    QTest::newRow("a dotted folder, no extension") << "/dumps.old/demo"
                                                   << "/dumps.old/demo.md";
}

void DumpFileNameTest::typed_names_get_the_filters_extension() {
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QCOMPARE(kestrel::with_extension(typed, QStringLiteral(".md")), path);
}

// The working folder at first, the folder of the last image after it, and the working
// folder again once that one is gone.
void DumpFileNameTest::folder_of_the_last_dump() {
    kestrel::uitest::WindowHome home;
    QCOMPARE(kestrel::last_dump_folder(), QStringLiteral("."));

    // Held by pointer so that the folder can be deleted in the middle of the test.
    auto images = std::make_unique<QTemporaryDir>();
    QVERIFY(images->isValid());
    // The argument is the path of an image, and its parent folder is what gets remembered. rom.md
    // itself is never created, so the file need not exist.
    kestrel::remember_dump_folder(QDir(images->path()).filePath(QStringLiteral("rom.md")));
    QCOMPARE(kestrel::last_dump_folder(), images->path());

    // Destroying the QTemporaryDir removes the folder from disk. Nothing is remembered anew, so
    // the next call has to notice by itself that the stored folder no longer exists.
    images.reset();
    QCOMPARE(kestrel::last_dump_folder(), QStringLiteral("."));
}

// Supplies main(). The .moc include after it is needed because a class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_MAIN(DumpFileNameTest)
#include "dump_file_name_test.moc"
