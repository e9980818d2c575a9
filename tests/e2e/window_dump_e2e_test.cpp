// Dump end to end: the real window and save dialog, the real Linux backend and kestrel-sim
// mounted in a temporary folder. The file must be the cartridge byte for byte, and a dump
// that could not read the cartridge must leave no file.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "sim/demo_cartridge.h"
#include "tests/e2e/command_log.h"
#include "tests/e2e/own_dumper_qt_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/e2e/window_driver.h"
#include "tests/sim/sim_fixtures.h"
#include "tests/ui/image_hash_lines.h"
#include "tests/ui/log_view.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/contact_edge_view.h"
#include "ui/settings.h"

using kestrel::e2e::SimMount;
using kestrel::e2e::WindowDriver;

namespace {

constexpr int kBank = 0x4000;

QByteArray bytes_of(const std::vector<std::uint8_t>& rom) {
    return QByteArray(reinterpret_cast<const char*>(rom.data()), static_cast<int>(rom.size()));
}

QByteArray file_contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr char kReadTwice[] = "Nothing vouches for this dump: reading the cartridge a second time.";
constexpr char kNoHeader[] = "Internal checksum: no header to check.";
constexpr char kReadAlike[] = "The cartridge reads the same twice, but no source knows this dump.";

// The lines of a dump that saved `image` at `path`, up to the result line: a cartridge
// without a header, which nothing vouches for, so it is read twice.
QStringList saved_lines(const QString& path, const QByteArray& image) {
    return QStringList{"Reading data from ROM to file:", path, kReadTwice,
                       "Save file success." + path}
           << kestrel::uitest::image_hash_lines(image)
           << QStringList{kNoHeader, kReadAlike, ">Success!"};
}

// The same for an image whose header checksum `checksum_line` speaks of, with the line of
// what vouched for it; `read_twice` when that was nothing.
QStringList saved_lines(const QString& path, const QByteArray& image, const QString& checksum_line,
                        const QString& vouched_line, bool read_twice) {
    QStringList lines = saved_lines(path, image);
    lines[7] = checksum_line;
    lines[8] = vouched_line;
    if (!read_twice)
        lines.removeAt(2);
    return lines;
}

// Empty when the log begins with `expected`; otherwise the whole log and what was expected.
QString log_mismatch(const QStringList& lines, const QStringList& expected) {
    if (lines.mid(0, expected.size()) == expected) {
        return {};
    }
    return "the log showed:\n  " + lines.join("\n  ") + "\nexpected it to begin with:\n  " +
           expected.join("\n  ");
}

// The checksum the demo image's header states, as the log writes it: MD big-endian at 0x18E,
// SMS little-endian at 0x7FFA.
QString checksum_of(int console, const QByteArray& rom) {
    const auto byte = [&rom](int at) {
        return static_cast<unsigned>(static_cast<unsigned char>(rom[at]));
    };
    const unsigned sum =
        console == kestrel::MD ? byte(0x18E) << 8 | byte(0x18F) : byte(0x7FFB) << 8 | byte(0x7FFA);
    return QString::number(sum, 16);
}

}  // namespace

class WindowDumpEndToEndTest : public kestrel::e2e::OwnDumperQtTest {
    Q_OBJECT

  private slots:
    void dump_copies_the_cartridge_data();
    void dump_copies_the_cartridge();
    void cartridge_pulled_out_mid_dump_leaves_no_file();
    void dump_without_working_commands_data();
    void dump_without_working_commands();
    void dump_with_no_dumper_mounted();
    void demo_cartridge_dumps_whole_as_the_window_starts_data();
    void demo_cartridge_dumps_whole_as_the_window_starts();
    void changed_byte_makes_the_checksum_differ();
    void dirty_contact_settles_and_is_pictured();
};

void WindowDumpEndToEndTest::dump_copies_the_cartridge_data() {
    QTest::addColumn<int>("console");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("MD 512 KiB") << int(kestrel::MD) << 512 * 1024 << QStringList{};
    // Three fixed windows: no command at all.
    QTest::newRow("SMS 32 KiB") << int(kestrel::SMS) << 32 * 1024 << QStringList{};
    // Bank by bank: one write of 0xFFFF per bank, in order.
    QTest::newRow("SMS 256 KiB paged")
        << int(kestrel::SMS) << 256 * 1024 << kestrel::e2e::bank_select_lines(16);
}

void WindowDumpEndToEndTest::dump_copies_the_cartridge() {
    QFETCH(int, console);
    QFETCH(int, size);
    QFETCH(QStringList, commands);

    const QByteArray rom = bytes_of(kestrel::sim::testing::patterned_rom(size));
    QTemporaryDir out;
    const std::string command_log = QDir(out.path()).filePath("commands.log").toStdString();
    SimMount mount(console == kestrel::MD ? "md" : "sms", {rom.begin(), rom.end()},
                   std::string("E2E DUMP ") + QTest::currentDataTag(),
                   {"--log-commands", command_log});
    QVERIFY2(mount.mounted(), mount.error().c_str());

    WindowDriver driver;
    QVERIFY(driver.prepare_dump(console, size));
    const QString path = QDir(out.path()).filePath(console == kestrel::MD ? "e2e.md" : "e2e.sms");
    QVERIFY(driver.press_dump(path));

    QCOMPARE(driver.new_lines().mid(0, 10), saved_lines(path, rom));
    QCOMPARE(kestrel::uitest::rule_count(driver.tab().console), 1);
    QVERIFY(file_contents(path) == rom);
    // Read twice, so every bank is selected twice.
    QCOMPARE(kestrel::e2e::command_log_lines(command_log), commands + commands);
}

void WindowDumpEndToEndTest::cartridge_pulled_out_mid_dump_leaves_no_file() {
    const QByteArray rom = bytes_of(kestrel::sim::testing::patterned_rom(512 * 1024));
    // Two 128 KiB pieces come through, the third read fails.
    SimMount mount("md", {rom.begin(), rom.end()}, "E2E PULLED", {"--fail-reads-after", "2"});
    QVERIFY2(mount.mounted(), mount.error().c_str());

    WindowDriver driver;
    QVERIFY(driver.prepare_dump(kestrel::MD, 512 * 1024));
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath("pulled.md");
    QVERIFY(driver.press_dump(path));

    const QString mismatch =
        log_mismatch(driver.new_lines(), {"Reading data from ROM to file:", path,
                                          "Read ROM error at 0x40000", ">Operation failure."});
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{});
}

void WindowDumpEndToEndTest::dump_without_working_commands_data() {
    QTest::addColumn<int>("size");

    // Fixed windows need no command, so a small cartridge dumps whole.
    QTest::newRow("SMS 32 KiB") << 32 * 1024;
    // The first bank cannot be selected: the dump stops there and saves nothing, since
    // every read would show whatever bank the window held.
    QTest::newRow("SMS 256 KiB paged") << 256 * 1024;
}

void WindowDumpEndToEndTest::dump_without_working_commands() {
    QFETCH(int, size);

    const QByteArray rom = bytes_of(kestrel::sim::testing::patterned_rom(size));
    SimMount mount("sms", {rom.begin(), rom.end()}, "E2E NO COMMANDS", {"--fail-commands"});
    QVERIFY2(mount.mounted(), mount.error().c_str());

    WindowDriver driver;
    QVERIFY(driver.prepare_dump(kestrel::SMS, size));
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath("no-commands.sms");
    QVERIFY(driver.press_dump(path));

    if (size <= 3 * kBank) {
        const QByteArray file = file_contents(path);
        QCOMPARE(driver.new_lines().mid(0, 10), saved_lines(path, file));
        QVERIFY(file == rom);
    } else {
        QCOMPARE(driver.new_lines().mid(0, 4),
                 (QStringList{"Reading data from ROM to file:", path, "Read ROM error at 0x0",
                              ">Operation failure."}));
        QVERIFY(!QFile::exists(path));
    }
}

void WindowDumpEndToEndTest::dump_with_no_dumper_mounted() {
    WindowDriver driver;
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath("absent.md");
    QVERIFY(driver.press_dump(path));
    QCOMPARE(driver.new_lines().mid(0, 4),
             (QStringList{"Reading data from ROM to file:", path, "Can not open dump device.",
                          ">Operation failure."}));
    QVERIFY(!QFile::exists(path));
}

void WindowDumpEndToEndTest::demo_cartridge_dumps_whole_as_the_window_starts_data() {
    QTest::addColumn<int>("console");
    QTest::addColumn<QString>("image");
    QTest::newRow("MD") << int(kestrel::MD) << QStringLiteral(KESTREL_DEMO_DIR "/kestrel-demo.md");
    QTest::newRow("SMS") << int(kestrel::SMS)
                         << QStringLiteral(KESTREL_DEMO_DIR "/kestrel-demo.sms");
}

// A newcomer's first dump: the demo image with the ROM SIZE the console starts with.
void WindowDumpEndToEndTest::demo_cartridge_dumps_whole_as_the_window_starts() {
    QFETCH(int, console);
    QFETCH(QString, image);

    const QByteArray rom = file_contents(image);
    QVERIFY2(!rom.isEmpty(), qPrintable("the build makes " + image));
    SimMount mount(console == kestrel::MD ? "md" : "sms", {rom.begin(), rom.end()}, "KESTREL DEMO");
    QVERIFY2(mount.mounted(), mount.error().c_str());

    WindowDriver driver;
    driver.choose_console(console);
    // Start from another size: Info sets the demo's own from its header.
    driver.tab().settings->select_rom_size(console == kestrel::MD ? 524288 : 131072);
    QVERIFY(driver.press_info());
    const QStringList info = driver.new_lines();
    QVERIFY(info.contains("Driver label: KESTREL DEMO"));
    QVERIFY(info.contains("--Cartridge header--"));
    QTRY_COMPARE(driver.tab().settings->rom_size, rom.size());

    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath(QFileInfo(image).fileName());
    QVERIFY(driver.press_dump(path));
    const QString checksum = checksum_of(console, rom);
    QCOMPARE(
        driver.new_lines().mid(0, 9),
        saved_lines(path, rom, "Internal checksum: 0x" + checksum + ", matches.",
                    "Vouched for by the internal checksum, a weaker source than a DAT.", false));
    QVERIFY(file_contents(path) == rom);
}

// A demo image with one byte changed: the header's checksum no longer matches, the log says
// so and, with nothing else to vouch for it, the cartridge is read twice.
void WindowDumpEndToEndTest::changed_byte_makes_the_checksum_differ() {
    QByteArray rom = file_contents(KESTREL_DEMO_DIR "/kestrel-demo.md");
    QVERIFY(!rom.isEmpty());
    const QString stated = checksum_of(kestrel::MD, rom);
    rom[0x4001] = static_cast<char>(rom[0x4001] ^ 0x01);
    SimMount mount("md", {rom.begin(), rom.end()}, "KESTREL DEMO");
    QVERIFY2(mount.mounted(), mount.error().c_str());

    WindowDriver driver;
    QVERIFY(driver.prepare_dump(kestrel::MD, rom.size()));
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath("changed.md");
    QVERIFY(driver.press_dump(path));
    // The sum of the big-endian words after the header.
    unsigned sum = 0;
    for (int at = 0x200; at + 1 < rom.size(); at += 2)
        sum += static_cast<unsigned char>(rom[at]) << 8 | static_cast<unsigned char>(rom[at + 1]);
    const QString computed = QString::number(sum & 0xFFFF, 16);
    QCOMPARE(driver.new_lines().mid(0, 10),
             saved_lines(path, rom,
                         "Internal checksum differs: the header says 0x" + stated +
                             ", the image sums to 0x" + computed +
                             ". The dump may be bad, though some genuine cartridges carry a "
                             "wrong checksum.",
                         kReadAlike, true));
}

// A cartridge with a dirty D3 contact (it reads 1 in one bus word of 5,000): the reads
// differ, the pieces that differ settle to the cartridge's exact image, its checksum vouches
// for it, and the picture under the log marks contact A29 and says the image is good. The
// next dump, of the cartridge with clean contacts, hides the picture.
void WindowDumpEndToEndTest::dirty_contact_settles_and_is_pictured() {
    const std::vector<std::uint8_t> rom =
        kestrel::sim::make_demo_cartridge(kestrel::sim::Console::MD, 1u << 20);
    const QByteArray image = bytes_of(rom);
    WindowDriver driver;
    const ContactEdgeView* view = driver.tab().contact_view;
    QVERIFY(!view->isVisible());
    QTemporaryDir out;
    {
        SimMount mount("md", rom, "E2E DIRTY", {"--data-line", "3:0.0002"});
        QVERIFY2(mount.mounted(), mount.error().c_str());
        QVERIFY(driver.prepare_dump(kestrel::MD, int(rom.size())));
        const QString path = QDir(out.path()).filePath("dirty.md");
        QVERIFY(driver.press_dump(path));
        const QStringList lines = driver.new_lines();
        QVERIFY2(lines.contains(">Success!"), qPrintable(lines.join('\n')));
        QVERIFY(lines
                    .filter(QRegularExpression("^The two reads differ in \\d+ bytes: reading "
                                               "again only the pieces that differ\\.$"))
                    .size() == 1);
        QVERIFY(
            lines.filter(QRegularExpression("^Suspect: contact A29 \\(D3, odd byte, ")).size() ==
            1);
        QVERIFY(
            lines.contains("Vouched for by the internal checksum, a weaker source than a DAT."));
        QVERIFY(file_contents(path) == image);

        QVERIFY(view->isVisible());
        const auto& suspects = view->diagnosis().suspects;
        QCOMPARE(int(suspects.size()), 1);
        QCOMPARE(QString::fromStdString(suspects[0].line), QString("D3"));
        QCOMPARE(QString::fromStdString(suspects[0].contact), QString("A29"));
        QVERIFY(!view->contact_rect("A29").isEmpty());
        // Settled and vouched for: the picture says the image is good.
        QVERIFY(view->verified());
        QVERIFY(view->advice().contains("the saved image is good"));
    }
    SimMount mount("md", rom, "E2E CLEAN");
    QVERIFY2(mount.mounted(), mount.error().c_str());
    const QString path = QDir(out.path()).filePath("clean.md");
    QVERIFY(driver.press_dump(path));
    QVERIFY(driver.new_lines().contains(">Success!"));
    QVERIFY(file_contents(path) == image);
    QVERIFY(!view->isVisible());
    QVERIFY(view->diagnosis().suspects.empty());
}

QTEST_MAIN(WindowDumpEndToEndTest)
#include "window_dump_e2e_test.moc"
