/*
 * Holds the rows that the settings combo boxes offer for each console, and counts them. A table
 * carries no length of its own: setting_rows walks it up to the row whose index is -1, so a new
 * table needs that end row. A row's place in the array, its index and its combo box position have
 * to agree, because the panel uses them interchangeably.
 */
#include "ui/setting_tables.h"

namespace kestrel {

int setting_rows(const SettingEntry* table) {
    int rows = 0;
    // The end row itself is not counted: md_ram_sizes gives 4, md_rom_sizes gives 14.
    while (rows < kMaxSettingRows && table[rows].index != -1) {
        ++rows;
    }
    return rows;
}

const SettingEntry md_mmc_types[] = {
    {0, 0, "Normal"},
    {1, 1, "Supter Street Fighter"},
    {2, 2, "Homebrew"},
    {-1, 0, "END"},
};

const SettingEntry md_rom_sizes[] = {
    {0, 131072, "128 Kbytes"},    {1, 262144, "256 Kbytes"},    {2, 393216, "384 Kbytes"},
    {3, 524288, "512 Kbytes"},    {4, 655360, "640 Kbytes"},    {5, 786432, "768 Kbytes"},
    {6, 1048576, "1024 Kbytes"},  {7, 1310720, "1280 Kbytes"},  {8, 1572864, "1536 Kbytes"},
    {9, 2097152, "2048 Kbytes"},  {10, 2621440, "2560 Kbytes"}, {11, 3145728, "3072 Kbytes"},
    {12, 4194304, "4096 Kbytes"}, {13, 5242880, "5120 Kbytes"}, {-1, 0, "END"},
};

const SettingEntry md_ram_types[] = {
    {0, 0, "SRAM"},
    {1, 1, "EEP"},
    {-1, 0, "END"},
};

const SettingEntry md_ram_sizes[] = {
    {0, 16384, "16 K"},   {1, 32768, "32 K"}, {2, 65536, "64 K"},
    {3, 131072, "128 K"}, {-1, 0, "END"},
};

// Kept in the order the dumper's users know it, not sorted.
const SettingEntry sms_rom_sizes[] = {
    {0, 262144, "256 Kbytes"}, {1, 131072, "128 Kbytes"}, {2, 1048576, "1024 Kbytes"},
    {3, 524288, "512 Kbytes"}, {4, 32768, "32 Kbytes"},   {5, 442368, "432 Kbytes"},
    {6, 65536, "64 Kbytes"},   {7, 49152, "48 Kbytes"},   {8, 819200, "800 Kbytes"},
    {9, 8192, "8 Kbytes"},     {10, 16384, "16 Kbytes"},  {-1, 0, "END"},
};

// The value 0 is what the panel stores for each setting shown as not used.
const SettingEntry sms_not_used[] = {
    {0, 0, "NOT USED"},
    {-1, 0, "END"},
};

}  // namespace kestrel
