#include "ui/dump_verification.h"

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

}  // namespace

DumpVerification::DumpVerification(QObject* parent)
    : QObject(parent),
      folder_(QString::fromStdString(kestrel::default_dat_folder().u8string())),
      added_files_(QSettings().value(kAddedFilesKey).toStringList()),
      second_read_(stored_second_read()) {
    reload();
}

void DumpVerification::set_second_read(kestrel::SecondRead choice) {
    second_read_ = choice;
    for (const SecondReadName& entry : kSecondReadNames) {
        if (entry.choice == choice)
            QSettings().setValue(kSecondReadKey, QString::fromLatin1(entry.name));
    }
}

void DumpVerification::add_files(const QStringList& paths) {
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (!added_files_.contains(absolute))
            added_files_ << absolute;
    }
    store_added_files();
    reload();
}

void DumpVerification::remove_files(const QStringList& paths) {
    for (const QString& path : paths) {
        added_files_.removeAll(path);
    }
    store_added_files();
    reload();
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
