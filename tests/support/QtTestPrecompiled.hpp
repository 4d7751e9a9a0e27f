// What nearly every QtTest program includes: compiled once and shared by all of them.
#pragma once

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "app/state/AppState.hpp"
