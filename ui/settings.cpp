/*
 * Builds the cartridge settings panel and keeps the chosen values as plain numbers that the tab
 * copies into its jobs. set_console points four program-wide table pointers at a console's lists,
 * then fills each combo box from its table and takes over the first row's value. From then on a
 * pick by the user reaches a setter slot, which looks the position up in the same table. Pointers
 * and combo rows therefore have to change together, or a position would be looked up in the wrong
 * list.
 */
#include "ui/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/console_type.h"

namespace kestrel {

// These are globals rather than members, so a second panel would share them: a console change
// there would also switch the lists behind the first.
const SettingEntry* mmc_table = nullptr;
const SettingEntry* rom_table = nullptr;
const SettingEntry* ram_type_table = nullptr;
const SettingEntry* ram_size_table = nullptr;

}  // namespace kestrel

namespace {

using kestrel::SettingEntry;

// Replaces a combo box's rows with the texts of `table` and returns the first row's value.
int fill_combo(QComboBox* combo, const SettingEntry* table) {
    // Old rows have to go first, since insertItem would otherwise push them down behind the new
    // ones.
    combo->clear();
    const int rows = kestrel::setting_rows(table);
    for (int row = 0; row < rows; ++row) {
        combo->insertItem(row, QString::fromLatin1(table[row].text));
    }
    // Selecting a row from code does not emit activated, so no setter slot runs; the caller stores
    // the returned value itself.
    combo->setCurrentIndex(0);
    return table[0].value;
}

// Stores the value of the shown row `index` of `table` in `value`; other positions are ignored.
void store_choice(const SettingEntry* table, int index, int& value) {
    // The end row is out of range too. In sms_rom_sizes, which counts 11 rows, index 4 stores
    // 32768, while -1 (no row) and 11 (the end row) leave the value as it was.
    if (table != nullptr && index >= 0 && index < kestrel::setting_rows(table)) {
        value = table[index].value;
    }
}

}  // namespace

Settings::Settings(QWidget* parent) : QGroupBox(tr("Settings"), parent) {
    label_column = new QVBoxLayout;
    combo_column = new QVBoxLayout;
    columns_row = new QHBoxLayout;
    check_row = new QHBoxLayout;
    outer_column = new QVBoxLayout;

    mmc_label = new QLabel(tr("MMC TYPE:"), this);
    rom_label = new QLabel(tr("ROM SIZE:"), this);
    ram_type_label = new QLabel(tr("RAM TYPE:"), this);
    ram_size_label = new QLabel(tr("RAM SIZE:"), this);
    for (QLabel* label : {mmc_label, rom_label, ram_type_label, ram_size_label}) {
        label_column->addWidget(label);
    }

    mmc_combo = new QComboBox(this);
    rom_combo = new QComboBox(this);
    ram_type_combo = new QComboBox(this);
    ram_size_combo = new QComboBox(this);
    for (QComboBox* combo : {mmc_combo, rom_combo, ram_type_combo, ram_size_combo}) {
        combo_column->addWidget(combo);
    }

    columns_row->addLayout(label_column);
    columns_row->addLayout(combo_column);

    for (QCheckBox*& box : check_boxes) {
        box = new QCheckBox(tr("Check file size"), this);
        box->setChecked(true);
        check_row->addWidget(box);
    }

    outer_column->addLayout(columns_row);
    outer_column->addLayout(check_row);
    setLayout(outer_column);

    // The labels, combo boxes and check boxes must exist by now, because set_console writes to all
    // of them.
    set_console(kestrel::MD);

    connect(mmc_combo, QOverload<int>::of(&QComboBox::activated), this, &Settings::setMMCType);
    connect(rom_combo, QOverload<int>::of(&QComboBox::activated), this, &Settings::setRomSize);
    connect(ram_type_combo, QOverload<int>::of(&QComboBox::activated), this, &Settings::setRamType);
    connect(ram_size_combo, QOverload<int>::of(&QComboBox::activated), this, &Settings::setRamSize);
}

void Settings::set_console(int type) {
    if (type == current_console) {
        return;
    }
    if (type == kestrel::MD || type == kestrel::SMS) {
        // The file size check is not offered on either console.
        for (QCheckBox* box : check_boxes) {
            box->setEnabled(false);
            box->setText(tr("Not Used       "));
        }
    }
    if (type == kestrel::MD) {
        mmc_label->setText(tr("MMC TYPE:"));
        rom_label->setText(tr("ROM SIZE:"));
        ram_type_label->setText(tr("RAM TYPE:"));
        ram_size_label->setText(tr("RAM SIZE:"));
        for (QComboBox* combo : {mmc_combo, rom_combo, ram_type_combo, ram_size_combo}) {
            combo->setEnabled(true);
        }
        kestrel::mmc_table = kestrel::md_mmc_types;
        kestrel::rom_table = kestrel::md_rom_sizes;
        kestrel::ram_type_table = kestrel::md_ram_types;
        kestrel::ram_size_table = kestrel::md_ram_sizes;
    } else if (type == kestrel::SMS) {
        mmc_label->setText(tr("Not Used:"));
        rom_label->setText(tr("ROM SIZE:"));
        ram_type_label->setText(tr("Not Used:"));
        ram_size_label->setText(tr("Not Used:"));
        mmc_combo->setEnabled(false);
        rom_combo->setEnabled(true);
        ram_type_combo->setEnabled(false);
        ram_size_combo->setEnabled(false);
        kestrel::mmc_table = kestrel::sms_not_used;
        kestrel::rom_table = kestrel::sms_rom_sizes;
        kestrel::ram_type_table = kestrel::sms_not_used;
        kestrel::ram_size_table = kestrel::sms_not_used;
    }
    // An unknown console refills from the tables already in place.
    if (kestrel::mmc_table != nullptr) {
        // The four pointers are set together above, so testing one covers them all. A change to
        // SMS leaves 0 in the three unused settings and 262144, its first row, in rom_size.
        mmc_type = fill_combo(mmc_combo, kestrel::mmc_table);
        rom_size = fill_combo(rom_combo, kestrel::rom_table);
        ram_type = fill_combo(ram_type_combo, kestrel::ram_type_table);
        ram_size = fill_combo(ram_size_combo, kestrel::ram_size_table);
    }
    current_console = type;
}

// Searches by value because the consoles order their lists differently: 1048576 is row 6 on MD but
// row 2 on SMS.
void Settings::select_rom_size(int size) {
    const kestrel::SettingEntry* table = kestrel::rom_table;
    if (table == nullptr) {
        return;
    }
    const int rows = kestrel::setting_rows(table);
    for (int row = 0; row < rows; ++row) {
        if (table[row].value == size) {
            rom_combo->setCurrentIndex(table[row].index);
            // Stored here because setCurrentIndex runs no setter; without this line the box would
            // show one size and a dump would use another.
            rom_size = size;
            return;
        }
    }
}

void Settings::setMMCType(int index) {
    store_choice(kestrel::mmc_table, index, mmc_type);
}

// The same position means different sizes per console: row 5 stores 786432 on MD and 442368 on
// SMS.
void Settings::setRomSize(int index) {
    store_choice(kestrel::rom_table, index, rom_size);
}

void Settings::setRamType(int index) {
    store_choice(kestrel::ram_type_table, index, ram_type);
}

void Settings::setRamSize(int index) {
    store_choice(kestrel::ram_size_table, index, ram_size);
}
