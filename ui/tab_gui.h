#pragma once
// The dump tab: settings panel, operation buttons, message log, progress bar and Cancel.
// It owns the four cartridge jobs and turns their signals into log lines, progress and
// the result of a dump.

#include <QString>
#include <QWidget>
#include <memory>

#include "cartridge/sms_mapper.h"
#include "ui/save_memory_prompts.h"
#include "ui/shelf_tab.h"

namespace kestrel {
struct Diagnosis;
}

class Console;
class ContactEdgeView;
class DumpVerification;
class DumperPresence;
class PlayControl;
class ShelfControl;
class QBoxLayout;
class QComboBox;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class Settings;
class mdThreadDump;
class mdThreadInfo;
class smsThreadDump;
class smsThreadInfo;
class SaveMemoryJob;

class TabGui : public QWidget, public ShelfTab {
    Q_OBJECT
  public:
    // Builds the tab with MD active and creates the four jobs.
    explicit TabGui(QWidget* parent = nullptr);
    // Cancels every job, waits for its thread, so no run outlives the window, and deletes it.
    ~TabGui() override;

    // Makes a console (MD or SMS) the active one: logs it and refills the panel.
    void select_console(int type);
    // Enables the five operation buttons when `flag` is set, and Cancel when it is not.
    void enable_buttons(bool flag) override;
    // Replaces what Read SRAM and Write SRAM ask the user through (the dialogs at first).
    void set_save_memory_prompts(std::unique_ptr<SaveMemoryPrompts> prompts);

    Settings* settings;
    QBoxLayout* button_column;
    QBoxLayout* top_row;
    QBoxLayout* bottom_row;
    QBoxLayout* main_layout;
    QPushButton* buttons[5];  // Info, Dump, Flash, Read SRAM, Write SRAM
    Console* console;
    // Under the log: the picture of the last dump's contact diagnosis, shown only while the
    // reads of that dump differed or named a stuck line.
    ContactEdgeView* contact_view;
    QScrollArea* picture_scroll;   // holds contact_view, shown with it
    QScrollArea* controls_scroll;  // the dumper line, settings and buttons, scrolled when small
    QSplitter* page_split;         // those above the log above the picture
    QProgressBar* progress;
    QPushButton* cancel_button;
    smsThreadInfo* sms_info_job;
    smsThreadDump* sms_dump_job;
    mdThreadInfo* md_info_job;
    mdThreadDump* md_dump_job;
    SaveMemoryJob* save_memory_job;  // Read SRAM and Write SRAM, both consoles
    QComboBox* save_layout_combo;    // the MD save file layout, remembered across runs
    int console_type;                // active console, MD from the start
    // The DATs dumps are verified with and the second-read choice, loaded at start.
    DumpVerification* verification;
    DumperPresence* presence;  // the dumper there, and what its coming does
    ShelfControl* shelf;       // cartridges one after another into a library folder
    PlayControl* play;         // the game in an emulator with its save

  public slots:
    // Progress bar range 0..max, value ile.
    void setProgress(int ile, int max);
    // Appends one line to the log and scrolls to it.
    void info(QString text) override;
    // Prints a dump's result (1 success, 0 failure), then resets the bar and the buttons.
    void print_error(int err);
    // Starts the active console's identify job.
    void push_info();
    // Asks for an output file and starts the active console's dump job.
    void push_read_rom();
    // Asks for a save file and starts reading the cartridge's save memory into it.
    void push_read_ram();
    // Writing a flash cartridge is not offered: says so in the log.
    void push_write_flash();
    // Asks for a save file, confirms, and starts writing it into the save memory.
    void push_write_ram();
    // Confirms, and starts writing the save vault's version `id` into the active console's
    // save memory (the Saves tab's Write to cartridge).
    void write_save_version(const QString& id);
    // Shows what a dump's reads say of the cartridge's contacts.
    void show_diagnosis(const kestrel::Diagnosis& diagnosis);
    // The image of the dump whose reads the picture shows was saved and verified: the
    // picture says the image is good.
    void diagnosed_image_verified();
    // Hides the picture of the last dump's reads: another dump or cartridge comes.
    void forget_diagnosis() override;
    // Names in the log the dumper an operation about to start uses, where several are there.
    void log_dumper_in_use() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // What the shelf and Play read of the tab.
    int active_console() const override { return console_type; }
    int chosen_rom_size() const override;
    bool dumper_there() const override;

    // Remembers the title an identify run of `console` learned, for the name Dump proposes.
    void learn_title(int console, const QString& title);
    // A dump showed the cartridge is not the game its serial named.
    void forget_serial_game();

    QString learned_title_;
    QString learned_serial_game_;  // the game Info named from the serial, empty when none
    // The mapper the last SMS Info found, for the next SMS dump; Sega for a cartridge that
    // came after it.
    kestrel::SmsMapper learned_sms_mapper_ = kestrel::SmsMapper::Sega;
    int learned_console_ = -1;  // the console whose Info learned learned_title_
    // A dumper came: identifies its cartridge when the user chose so and nothing runs.
    void dumper_arrived();
    // Write SRAM waits while a game is played, whose save comes back when it ends: says so.
    bool held_back_by_play();
    // Sets up the save-memory job with the panel's settings and starts it.
    void start_save_memory_job(int direction, const QString& path,
                               const QString& version = QString(), bool other_game_allowed = false);

    // Write SRAM refused a version of another game: asks, naming both, and writes it when
    // the user says so, once the refusing run has ended.
    void confirm_other_game();
    // Shares the height among the controls, the log and the picture: the controls and the
    // picture whole where the window allows, the log the rest.
    void share_height();
    bool shown_ = false;  // share_height() ran as the tab was first shown

    std::unique_ptr<SaveMemoryPrompts> prompts_;
    // The version a run refused as another game's, until the question is asked.
    struct OtherGameWrite {
        QString version;
        QString cartridge;
        QString save;
    };
    OtherGameWrite other_game_;
};
