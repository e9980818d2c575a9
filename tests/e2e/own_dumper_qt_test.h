#pragma once
// The Qt Test base of the window tests that mount a kestrel-sim of their own: the test
// program keeps to its own mount table, and each case skips where FUSE cannot be had or
// another dumper would answer the window's drive scans. Qt Test runs the base's
// initTestCase() and init() for the derived class.

#include <QObject>

namespace kestrel::e2e {

class OwnDumperQtTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
};

}  // namespace kestrel::e2e
