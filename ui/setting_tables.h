#pragma once
// The constant choice lists of the settings panel.

namespace kestrel {

// One row of a choice list; a list ends with the row {-1, 0, "END"}.
struct SettingEntry {
    int index;      // position in the combo box, -1 for the end row
    int value;      // value stored when the row is chosen
    char text[32];  // text shown in the combo box
};

// A scan of a list stops at its end row or after this many rows.
constexpr int kMaxSettingRows = 256;

// Number of rows a scan of `table` visits before its end row (at most kMaxSettingRows).
int setting_rows(const SettingEntry* table);

extern const SettingEntry md_mmc_types[];   // MMC TYPE on MD
extern const SettingEntry md_rom_sizes[];   // ROM SIZE on MD, bytes
extern const SettingEntry md_ram_types[];   // RAM TYPE on MD
extern const SettingEntry md_ram_sizes[];   // RAM SIZE on MD, bytes
extern const SettingEntry sms_rom_sizes[];  // ROM SIZE on SMS, bytes, unsorted
extern const SettingEntry sms_not_used[];   // behind the combos SMS does not use

}  // namespace kestrel
