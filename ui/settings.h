#pragma once
// The cartridge settings panel of the dump tab: mapper type, ROM size, RAM type and RAM
// size, each chosen from a fixed list that depends on the active console.

#include <QGroupBox>

#include "ui/setting_tables.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;

namespace kestrel {

// The tables now behind the four combo boxes; null until the panel is first filled.
extern const SettingEntry* mmc_table;
extern const SettingEntry* rom_table;
extern const SettingEntry* ram_type_table;
extern const SettingEntry* ram_size_table;

}  // namespace kestrel

class Settings : public QGroupBox {
    Q_OBJECT
  public:
    // Builds the panel, filled for MD.
    explicit Settings(QWidget* parent = nullptr);

    // Refills the combo boxes for a console (MD or SMS); the active console again keeps
    // the user's choices.
    void set_console(int type);
    // Selects the ROM SIZE row holding `size` bytes; a size the list lacks changes nothing.
    void select_rom_size(int size);

    QComboBox* mmc_combo;       // MMC TYPE
    QComboBox* rom_combo;       // ROM SIZE
    QComboBox* ram_type_combo;  // RAM TYPE
    QComboBox* ram_size_combo;  // RAM SIZE
    QLabel* mmc_label;
    QLabel* rom_label;
    QLabel* ram_type_label;
    QLabel* ram_size_label;
    QCheckBox* check_boxes[2];  // "Check file size", kept checked and disabled
    QBoxLayout* label_column;
    QBoxLayout* combo_column;
    QBoxLayout* columns_row;
    QBoxLayout* check_row;
    QBoxLayout* outer_column;
    int current_console = 0;  // console the combos were last filled for; none at first
    int mmc_type = 0;         // value of the chosen MMC TYPE row
    int rom_size = 0;         // bytes Dump reads
    int ram_type = 0;         // value of the chosen RAM TYPE row
    int ram_size = 0;         // bytes of the chosen RAM SIZE row

  public slots:
    // Store the value of the row the user picked in the matching combo box.
    void setMMCType(int index);
    void setRomSize(int index);
    void setRamType(int index);
    void setRamSize(int index);
};
