/*
 * Asks Play's two questions in modal message boxes, where only a click on Yes, or its key, counts
 * as consent.
 */
#include "ui/play_prompts.h"

#include <QMessageBox>
#include <QObject>

// No is the default, so Enter declines, and so does closing the box.
bool DialogPlayPrompts::play_unvouched(QWidget* parent, const QString& image) {
    return QMessageBox::question(
               parent, QObject::tr("Play"),
               QObject::tr("Nothing vouches for %1: no DAT lists it and its checksum does not "
                           "match. Play it all the same?")
                   .arg(image),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Built by hand because QMessageBox::question takes no informative text; here Enter accepts.
bool DialogPlayPrompts::write_back(QWidget* parent, const QString& versions) {
    QMessageBox box(QMessageBox::Question, QObject::tr("Play"),
                    QObject::tr("The game saved. Write the new save onto the cartridge?"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(versions);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}
