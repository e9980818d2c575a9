#include "ui/dumper_presence.h"

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "operations/dumper_watch.h"

namespace {

const QString kIdentifyKey = QStringLiteral("dumper/identify_on_arrival");
const QString kOnlyWithDumperKey = QStringLiteral("dumper/buttons_only_with_dumper");

// Often enough that the window answers a plugged dumper at once; each look costs the
// platform one question unless the drives changed.
constexpr int kLookIntervalMs = 500;

QCheckBox* remembered_choice(const QString& text, const QString& key, bool first, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setChecked(QSettings().value(key, first).toBool());
    QObject::connect(box, &QCheckBox::toggled, box,
                     [key](bool checked) { QSettings().setValue(key, checked); });
    return box;
}

}  // namespace

DumperPresence::DumperPresence(QWidget* parent)
    : QWidget(parent), watch_(std::make_unique<kestrel::DumperWatch>()) {
    dumper_label = new QLabel(this);
    identify_on_arrival = remembered_choice(tr("Identify the cartridge when the dumper appears"),
                                            kIdentifyKey, true, this);
    only_with_dumper =
        remembered_choice(tr("Offer Info, Dump and the save buttons only while a dumper is there"),
                          kOnlyWithDumperKey, false, this);
    connect(only_with_dumper, &QCheckBox::toggled, this, &DumperPresence::changed);

    // One above the other: side by side they need a window wider than 800 pixels.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dumper_label);
    layout->addWidget(identify_on_arrival);
    layout->addWidget(only_with_dumper);

    look(false);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { look(true); });
    timer_->start(kLookIntervalMs);
}

DumperPresence::~DumperPresence() = default;

bool DumperPresence::identifies_on_arrival() const {
    return identify_on_arrival->isChecked();
}

bool DumperPresence::buttons_only_with_dumper() const {
    return only_with_dumper->isChecked();
}

void DumperPresence::look(bool arrivals_count) {
    const std::optional<std::vector<kestrel::DumperDrive>> dumpers = watch_->changes();
    if (!dumpers) {
        return;
    }
    QStringList volumes;
    bool newcomer = false;
    for (const kestrel::DumperDrive& dumper : *dumpers) {
        const QString volume = QString::fromStdString(dumper.volume + '|' + dumper.mount_point);
        newcomer = newcomer || !volumes_.contains(volume);
        volumes << volume;
    }
    volumes_ = volumes;
    if (dumpers->empty()) {
        dumper_label->setText(tr("No dumper found"));
    } else {
        const kestrel::DumperDrive& first = dumpers->front();
        dumper_label->setText(tr("Dumper: %1, firmware %2")
                                  .arg(QString::fromStdString(first.label),
                                       QString::fromStdString(first.firmware_id)));
    }
    emit changed();
    if (newcomer && arrivals_count) {
        emit arrived();
    }
}
