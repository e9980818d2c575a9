#include "tests/e2e/own_dumper_qt_test.h"

#include <QTest>

#include "tests/e2e/sim_mount.h"

namespace kestrel::e2e {

// Dumpers that other test programs mount meanwhile would answer the window's scan.
void OwnDumperQtTest::initTestCase() {
    if (!keep_to_own_mounts()) {
        qWarning("no mount namespace of its own: other mounted dumpers may answer");
    }
}

// The window finds every mounted dumper; one that is not the test's own would answer.
void OwnDumperQtTest::init() {
    if (auto reason = own_dumper_unavailable_reason()) {
        QSKIP(reason->c_str());
    }
}

}  // namespace kestrel::e2e
