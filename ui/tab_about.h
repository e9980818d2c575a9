#pragma once
// The About tab: credits, the product title, a short notice and the project's links.

#include <QWidget>

class QBoxLayout;
class QGroupBox;
class QLabel;

class TabAbout : public QWidget {
    Q_OBJECT
  public:
    // Builds the tab; it never changes afterwards.
    explicit TabAbout(QWidget* parent = nullptr);

    QBoxLayout* main_layout;
    QGroupBox* frame;
    QLabel* title_label;
    QLabel* notice_label;
    QLabel* web_label;
    QLabel* forum_label;
    QBoxLayout* frame_layout;
};
