// Types that several QtTest files of one program hand through QFETCH, declared to Qt's meta
// types once here: the files of a program are compiled together in batches, and two declarations
// of one type in one batch would collide.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QMetaType>

#include "app/localization/AppLanguage.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/state/GraphTarget.hpp"
#include "core/model/AnalysisOp.hpp"
#include "core/model/Annotation.hpp"
#include "core/model/PlotKind.hpp"
#include "core/model/SymbolShape.hpp"

Q_DECLARE_METATYPE(lumetrax::AnalysisOp)
Q_DECLARE_METATYPE(lumetrax::AnnotationKind)
Q_DECLARE_METATYPE(lumetrax::AppLanguage)
Q_DECLARE_METATYPE(lumetrax::GraphTarget)
Q_DECLARE_METATYPE(lumetrax::PlotKind)
Q_DECLARE_METATYPE(lumetrax::PlotRenderer::Mapper)
Q_DECLARE_METATYPE(lumetrax::Point)
Q_DECLARE_METATYPE(lumetrax::Rect)
Q_DECLARE_METATYPE(lumetrax::SymbolShape)
// Row numbers, and optional row sets (masks).
Q_DECLARE_METATYPE(std::optional<std::vector<std::int64_t>>)
Q_DECLARE_METATYPE(std::vector<double>)
