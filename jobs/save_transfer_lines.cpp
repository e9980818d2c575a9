#include "jobs/save_transfer_lines.h"

#include <QCoreApplication>

#include "jobs/job_texts.h"
#include "jobs/save_memory_lines.h"

namespace kestrel {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("SaveTransfer", text);
}

QString path_text(const std::filesystem::path& path) {
    return utf8_text(path.u8string());
}

QString target_text(const QString& target) {
    return target.isEmpty() ? tr("the file") : target;
}

// Why a transfer stopped; empty when it was done.
QString failure_text(const SaveTransferResult& result, const QString& target, bool exporting) {
    const QString path = path_text(result.path);
    switch (result.outcome) {
        case SaveTransferOutcome::NoVersion:
            return tr("That version is no longer in the vault with its bytes intact.");
        case SaveTransferOutcome::NoRom:
            return tr("%1 names saves after the ROM file, and no ROM file was given; dump the "
                      "cartridge so that the history knows its file, or choose it.")
                .arg(target_text(target));
        case SaveTransferOutcome::NoPlace:
            return tr("Where %1 keeps its saves cannot be told here (no home folder, or on "
                      "Windows no MEDNAFEN_HOME).")
                .arg(target_text(target));
        case SaveTransferOutcome::Unreadable:
            return tr("No save to import at ") + path;
        case SaveTransferOutcome::DoesNotFit:
            return exporting
                       ? tr("The file at %1 fits no layout of this game's save memory, so "
                            "it was not replaced.")
                             .arg(path)
                       : tr("The file at %1 fits no layout of this game's save memory.").arg(path);
        case SaveTransferOutcome::KeepFailed:
            return tr("The save vault could not keep the save; nothing was replaced.");
        case SaveTransferOutcome::WriteFailed:
            return tr("The save could not be written to %1; what was there is as it was.")
                .arg(path);
        case SaveTransferOutcome::Done:
            break;
    }
    return QString();
}

}  // namespace

QStringList save_export_lines(const SaveTransferResult& result, const QString& target) {
    if (result.outcome != SaveTransferOutcome::Done)
        return {failure_text(result, target, true)};
    QStringList lines;
    if (result.replaced)
        lines << tr("Kept first: the save that was there, as version ") +
                     utf8_text(result.replaced->id);
    lines << tr("Exported version %1 to %2")
                 .arg(utf8_text(result.version->id), path_text(result.path));
    lines << tr("Layout: ") + save_layout_text(result.layout);
    return lines;
}

QStringList save_import_lines(const SaveTransferResult& result, const QString& target) {
    if (result.outcome != SaveTransferOutcome::Done)
        return {failure_text(result, target, false)};
    QStringList lines;
    lines << tr("Imported %1 as version %2")
                 .arg(path_text(result.path), utf8_text(result.version->id));
    lines << tr("Read as: ") + save_layout_text(result.layout);
    if (result.filled != 0)
        lines << tr("The file was cut short: %1 bytes filled with 0xFF.").arg(result.filled);
    lines << tr("Save SHA-1: ") + utf8_text(result.version->sha1);
    return lines;
}

}  // namespace kestrel
