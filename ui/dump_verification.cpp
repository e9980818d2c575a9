#include "ui/dump_verification.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <filesystem>
#include <vector>

#include "catalog/dat_folder.h"

namespace {

const QString kAddedFilesKey = QStringLiteral("dats/added_files");
const QString kSecondReadKey = QStringLiteral("dump/second_read");

// The remembered second-read choice by name, so that the stored value reads plainly.
struct SecondReadName {
    kestrel::SecondRead choice;
    const char* name;
};
constexpr SecondReadName kSecondReadNames[] = {
    {kestrel::SecondRead::WhenUnverified, "when_unverified"},
    {kestrel::SecondRead::Never, "never"},
    {kestrel::SecondRead::Always, "always"},
};

kestrel::SecondRead stored_second_read() {
    const QString stored = QSettings().value(kSecondReadKey).toString();
    for (const SecondReadName& entry : kSecondReadNames) {
        if (stored == QLatin1String(entry.name))
            return entry.choice;
    }
    return kestrel::SecondRead::WhenUnverified;
}

std::filesystem::path file_system_path(const QString& path) {
    return std::filesystem::u8path(path.toStdString());
}

// The SHA-1 of a file's content; empty when it cannot be read.
QByteArray content_hash(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// `folder`/`name`, or "<base> (2).<ext>", "(3)", ... when that name is taken.
QString free_name_in(const QDir& folder, const QFileInfo& file) {
    QString candidate = folder.filePath(file.fileName());
    for (int number = 2; QFileInfo::exists(candidate); ++number) {
        const QString suffix = file.suffix().isEmpty() ? QString() : "." + file.suffix();
        candidate =
            folder.filePath(file.completeBaseName() + QStringLiteral(" (%1)").arg(number) + suffix);
    }
    return candidate;
}

}  // namespace

DumpVerification::DumpVerification(QObject* parent)
    : QObject(parent),
      folder_(QString::fromStdString(kestrel::default_dat_folder().u8string())),
      added_files_(QSettings().value(kAddedFilesKey).toStringList()),
      second_read_(stored_second_read()) {
    if (!folder_.isEmpty() && QDir().mkpath(folder_))
        folder_watch_.addPath(folder_);
    connect(&folder_watch_, &QFileSystemWatcher::directoryChanged, this, &DumpVerification::reload);
    reload();
}

void DumpVerification::set_second_read(kestrel::SecondRead choice) {
    second_read_ = choice;
    for (const SecondReadName& entry : kSecondReadNames) {
        if (entry.choice == choice)
            QSettings().setValue(kSecondReadKey, QString::fromLatin1(entry.name));
    }
}

QStringList DumpVerification::add_files(const QStringList& paths) {
    QStringList not_copied;
    const bool into_folder = !folder_.isEmpty() && QFileInfo(folder_).isDir();
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (into_folder) {
            if (!copy_into_folder(absolute))
                not_copied << absolute;
        } else if (!added_files_.contains(absolute)) {
            added_files_ << absolute;
        }
    }
    store_added_files();
    reload();
    return not_copied;
}

bool DumpVerification::copy_into_folder(const QString& path) {
    const QDir folder(folder_);
    const QByteArray content = content_hash(path);
    if (content.isEmpty())
        return false;
    // Already there, under any name: nothing to copy.
    const QFileInfoList present = folder.entryInfoList(QDir::Files);
    for (const QFileInfo& file : present) {
        if (file.size() == QFileInfo(path).size() &&
            content_hash(file.absoluteFilePath()) == content)
            return true;
    }
    return QFile::copy(path, free_name_in(folder, QFileInfo(path)));
}

QStringList DumpVerification::remove_files(const QStringList& paths) {
    QStringList not_removed;
    const QString folder = folder_.isEmpty() ? QString() : QFileInfo(folder_).absoluteFilePath();
    for (const QString& path : paths) {
        if (added_files_.removeAll(path) > 0)
            continue;
        // A file of the DAT folder (Add's copy, or one put there): moved aside, never
        // deleted, into a folder the library does not load.
        const QFileInfo file(path);
        const QDir removed(QDir(folder).filePath(QStringLiteral("removed")));
        if (folder.isEmpty() || file.absolutePath() != folder || !QDir().mkpath(removed.path()) ||
            !QFile::rename(file.absoluteFilePath(), free_name_in(removed, file)))
            not_removed << path;
    }
    store_added_files();
    reload();
    return not_removed;
}

void DumpVerification::reload() {
    if (holds_ > 0) {
        reload_waiting_ = true;
        emit changed();
        return;
    }
    std::vector<std::filesystem::path> extra_files;
    for (const QString& path : added_files_) {
        extra_files.push_back(file_system_path(path));
    }
    library_.load(file_system_path(folder_), extra_files);
    reload_waiting_ = false;
    emit changed();
}

void DumpVerification::hold() {
    ++holds_;
}

void DumpVerification::release() {
    if (holds_ > 0 && --holds_ == 0 && reload_waiting_)
        reload();
}

void DumpVerification::store_added_files() {
    QSettings().setValue(kAddedFilesKey, added_files_);
}
