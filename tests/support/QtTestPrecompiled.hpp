// What nearly every QtTest program includes: compiled once and shared by all of them. Only headers
// that seldom change belong here (Qt's and the core's document model): every QtTest source is
// rebuilt when one of them changes. The application state is included by the tests that use it.
#pragma once

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "core/analysis/Gridding.hpp"
#include "core/analysis/Histogram.hpp"
#include "core/model/AnalysisOp.hpp"
#include "core/model/AnalysisParameters.hpp"
#include "core/model/Project.hpp"
#include "core/numerics/GlobalFit.hpp"
#include "core/numerics/SurfaceFit.hpp"
