#pragma once
// The History tab: the dumps made from the window or the command line, newest first, as the
// dump history (dumps.jsonl in the data folder) keeps them. A double-click asks for the
// image's folder to be opened.

#include <QString>
#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class HistoryPanel : public QWidget {
    Q_OBJECT
  public:
    explicit HistoryPanel(QWidget* parent = nullptr);

    // Time, console, game or title, file, outcome, what vouched for a saved image, and its
    // SHA-1.
    QTreeWidget* dump_list;
    QLabel* note_label;  // damaged lines skipped, or a history that cannot be read

  signals:
    // The user asked to see the folder `folder` holding a dump's image.
    void open_folder(const QString& folder);

  public slots:
    // Reads the history again.
    void refresh();
    // Says that the folder of a dump's image could not be opened (gone, or nothing on the
    // system opens folders).
    void folder_not_opened(const QString& folder);

  protected:
    // Shows the history as it is now whenever the tab comes into view.
    void showEvent(QShowEvent* event) override;

  private slots:
    void open_item(QTreeWidgetItem* item);
};
