#pragma once
// What a control sitting in the dump tab (the shelf, Play) needs of the tab: the console it has
// active and its log.

#include <QString>

class ControlTab {
  public:
    // The console the tab has active (kestrel::MD or kestrel::SMS).
    virtual int active_console() const = 0;
    // Appends one line to the log.
    virtual void info(QString text) = 0;

  protected:
    ~ControlTab() = default;
};
