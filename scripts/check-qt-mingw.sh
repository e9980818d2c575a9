#!/usr/bin/env bash
# Checks that a Qt for MinGW-w64 folder works for this project: a small Widgets program
# with a Q_OBJECT class (moc) and a QtTest case is configured with the project's toolchain,
# built and linked against it, with the Windows platform plugin linked in as Kestrel's are.
#
# Usage: scripts/check-qt-mingw.sh QT_FOLDER
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
qt="$(cd "$1" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/kestrel-qt-check.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cat >"$work/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(qt_check CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_AUTOMOC ON)
include("$root/cmake/KestrelQt.cmake")
find_package(Qt5 REQUIRED COMPONENTS Widgets Test)
add_executable(qt_check WIN32 qt_check.cpp)
target_link_libraries(qt_check PRIVATE Qt5::Widgets Qt5::Test)
CMAKE
cat >"$work/qt_check.cpp" <<'CPP'
#include <QApplication>
#include <QLabel>
#include <QTest>

class Check : public QObject {
    Q_OBJECT
private slots:
    void label() { QCOMPARE(QLabel("Kestrel").text(), QString("Kestrel")); }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    Check check;
    return QTest::qExec(&check, argc, argv);
}
#include "qt_check.moc"
CPP
cmake -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" >"$work/log" 2>&1 &&
    cmake --build "$work/build" -j "$(nproc)" >>"$work/log" 2>&1 || {
    tail -n 40 "$work/log" >&2
    echo "check-qt-mingw.sh: a Widgets program does not build against $qt" >&2
    exit 1
}
echo "Qt for MinGW-w64 at $qt builds a Widgets program" >&2
