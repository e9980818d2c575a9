#include "ui/dumper_presence.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "operations/dumper/device_session.h"
#include "operations/dumper/dumper_watch.h"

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

// What tells one dumper from another while it stays: its drive, volume and mount point.
QString dumper_key(const kestrel::DumperDrive& dumper) {
    return QString::fromStdString(std::string(1, dumper.letter) + '|' + dumper.volume + '|' +
                                  dumper.mount_point);
}

// "KESTREL, firmware KST FW, on E:" or "..., on /media/user/KESTREL".
QString dumper_text(const kestrel::DumperDrive& dumper) {
    const QString place = dumper.mount_point.empty()
                              ? QString(QLatin1Char(dumper.letter)) + QLatin1Char(':')
                              : QString::fromStdString(dumper.mount_point);
    return DumperPresence::tr("%1, firmware %2, on %3")
        .arg(QString::fromStdString(dumper.label), QString::fromStdString(dumper.firmware_id),
             place);
}

}  // namespace

DumperPresence::DumperPresence(QWidget* parent)
    : QWidget(parent), watch_(std::make_unique<kestrel::DumperWatch>()) {
    dumper_label = new QLabel(this);
    dumper_choice = new QComboBox(this);
    dumper_choice->setToolTip(tr("The dumper that Info, Dump, the save buttons and the shelf use"));
    dumper_choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dumper_choice->setMinimumContentsLength(24);
    dumper_choice->hide();
    connect(dumper_choice, QOverload<int>::of(&QComboBox::activated), this, [this](int row) {
        chosen_ = dumper_choice->itemData(row).toString();
        use_chosen();
        emit changed();
    });
    identify_on_arrival = remembered_choice(tr("Identify the cartridge when the dumper appears"),
                                            kIdentifyKey, true, this);
    only_with_dumper =
        remembered_choice(tr("Offer Info, Dump and the save buttons only while a dumper is there"),
                          kOnlyWithDumperKey, false, this);
    connect(only_with_dumper, &QCheckBox::toggled, this, &DumperPresence::changed);

    // One above the other: side by side they need a window wider than 800 pixels.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* dumper_row = new QHBoxLayout;
    dumper_row->addWidget(dumper_label);
    dumper_row->addWidget(dumper_choice, 1);
    layout->addLayout(dumper_row);
    layout->addWidget(identify_on_arrival);
    layout->addWidget(only_with_dumper);

    look(false);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { look(true); });
    timer_->start(kLookIntervalMs);
}

// The choice is this window's: operations begun without it find the dumper themselves.
DumperPresence::~DumperPresence() {
    kestrel::choose_dumper_drive(0);
}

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
    QStringList before;
    for (const kestrel::DumperDrive& dumper : dumpers_)
        before << dumper_key(dumper);
    QString newcomer;
    bool one_stayed = false;
    for (const kestrel::DumperDrive& dumper : *dumpers) {
        const bool stayed = before.contains(dumper_key(dumper));
        one_stayed = one_stayed || stayed;
        if (!stayed && newcomer.isEmpty())
            newcomer = dumper_text(dumper);
    }
    dumpers_ = *dumpers;
    show_dumpers();
    emit changed();
    if (newcomer.isEmpty() || !arrivals_count)
        return;
    // The dumper used before stays the one used; a newcomer beside it is only named.
    if (one_stayed)
        emit another_arrived(newcomer, chosen_dumper_text());
    else
        emit arrived();
}

QString DumperPresence::chosen_dumper_text() const {
    if (dumpers_.size() < 2)
        return {};
    for (const kestrel::DumperDrive& dumper : dumpers_) {
        if (dumper_key(dumper) == chosen_)
            return dumper_text(dumper);
    }
    return {};
}

void DumperPresence::show_dumpers() {
    dumper_choice->clear();
    if (dumpers_.empty()) {
        dumper_label->setText(tr("No dumper found"));
    } else if (dumpers_.size() == 1) {
        const kestrel::DumperDrive& only = dumpers_.front();
        // Stays the one used when another comes beside it.
        chosen_ = dumper_key(only);
        dumper_label->setText(
            tr("Dumper: %1, firmware %2")
                .arg(QString::fromStdString(only.label), QString::fromStdString(only.firmware_id)));
    } else {
        dumper_label->setText(tr("%1 dumpers; the operations use:").arg(dumpers_.size()));
        int row = 0;
        for (const kestrel::DumperDrive& dumper : dumpers_) {
            dumper_choice->addItem(dumper_text(dumper), dumper_key(dumper));
            if (dumper_key(dumper) == chosen_)
                row = dumper_choice->count() - 1;
        }
        // The one used before stays chosen; else the first, as an operation's own search
        // finds.
        dumper_choice->setCurrentIndex(row);
        chosen_ = dumper_choice->itemData(row).toString();
    }
    dumper_choice->setVisible(dumpers_.size() > 1);
    use_chosen();
}

void DumperPresence::use_chosen() {
    char letter = 0;
    for (const kestrel::DumperDrive& dumper : dumpers_) {
        if (dumpers_.size() > 1 && dumper_key(dumper) == chosen_)
            letter = dumper.letter;
    }
    kestrel::choose_dumper_drive(letter);
}
