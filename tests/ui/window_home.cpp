#include "tests/ui/window_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "catalog/dat_folder.h"
#include "operations/dump/dump_history.h"
#include "operations/saves/save_vault.h"

namespace kestrel::uitest {

namespace {

QString write_to(const QString& folder, const QString& name, const QByteArray& text) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

}  // namespace

WindowHome::WindowHome()
    : old_data_home_(qgetenv("XDG_DATA_HOME")),
      had_data_home_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    if (!dir_.isValid())
        qFatal("no temporary folder for the window's home");
    // The names the program gives itself, so QSettings files its choices as it does; in an
    // INI file of the home's rather than the user's (or, on Windows, the registry).
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrel"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrel"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       dir_.filePath(QStringLiteral("config")));
#ifdef _WIN32
    // Windows places the DAT folder in the user's application-data folder, which no
    // environment variable moves: the tests use that one (in the Wine prefix the test script
    // makes), one program at a time, and only where it holds nothing yet. An empty one is
    // what any earlier window leaves, since the DATs tab makes its folder to watch it.
    // The save vault is there too: the tests keep saves in it only where it holds none.
    dat_folder_ = QString::fromStdString(default_dat_folder().u8string());
    save_folder_ = QString::fromStdString(default_save_vault_folder().u8string());
    for (const QString& folder : {dat_folder_, save_folder_}) {
        if (QFileInfo::exists(folder) &&
            !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System))
            qFatal("the folder %s holds files already; the test would change them",
                   qPrintable(folder));
    }
    // The dump history is there as well, and the windows of earlier tests add their dumps to
    // it: the one found is set aside for the test's time, so the test starts with none.
    history_ = QString::fromStdString(default_history_file().u8string());
    history_aside_ = history_ + QStringLiteral(".before-window-test");
    if (QFileInfo::exists(history_) && !QFile::rename(history_, history_aside_))
        qFatal("the dump history %s cannot be set aside", qPrintable(history_));
#else
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("data"))));
    dat_folder_ = dir_.filePath(QStringLiteral("data/kestrel/dat"));
#endif
}

WindowHome::~WindowHome() {
#ifdef _WIN32
    QDir(dat_folder_).removeRecursively();
    QDir(save_folder_).removeRecursively();
    QFile::remove(history_);
    if (QFileInfo::exists(history_aside_))
        QFile::rename(history_aside_, history_);
#endif
    if (had_data_home_)
        qputenv("XDG_DATA_HOME", old_data_home_);
    else
        qunsetenv("XDG_DATA_HOME");
}

QString WindowHome::dat_folder() const {
    return dat_folder_;
}

QString WindowHome::write_dat(const QString& name, const QByteArray& text) const {
    return write_to(dat_folder(), name, text);
}

QString WindowHome::write_other_file(const QString& name, const QByteArray& text) const {
    return write_to(dir_.filePath(QStringLiteral("elsewhere")), name, text);
}

QByteArray one_game_dat(const QString& dat_name, const QString& version, const QString& game,
                        const QString& rom, std::uint64_t size, std::uint32_t crc) {
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>%1</name><version>%2</version>"
               "</header>\n<game name=\"%3\"><rom name=\"%4\" size=\"%5\" crc=\"%6\"/></game>\n"
               "</datafile>\n")
        .arg(dat_name, version, game, rom, QString::number(size),
             QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')))
        .toUtf8();
}

}  // namespace kestrel::uitest
