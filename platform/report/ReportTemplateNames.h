#pragma once

#include "ReportModel.h"

#include <optional>

// The names the template format gives to the model's enumerations (internal to the template reader and
// writer). Each parse function gives no value for a name it does not know.

QString reportComponentKindName(ComponentKind kind);
std::optional<ComponentKind> reportComponentKind(QStringView name);
QString reportBandKindName(BandKind kind);
std::optional<BandKind> reportBandKind(QStringView name);
QString reportAlignmentName(TextAlignment alignment);
std::optional<TextAlignment> reportAlignment(QStringView name);
QString reportVariableName(SystemVariableKind variable);
std::optional<SystemVariableKind> reportVariable(QStringView name);
QString reportShapeName(ShapeKind shape);
std::optional<ShapeKind> reportShape(QStringView name);
QString reportSubReportKindName(SubReportKind kind);
std::optional<SubReportKind> reportSubReportKind(QStringView name);
QString reportBarcodeName(BarcodeKind barcode);
std::optional<BarcodeKind> reportBarcode(QStringView name);
QString reportCalcName(CalcKind calc);
std::optional<CalcKind> reportCalc(QStringView name);
QString reportResetName(ResetKind reset);
std::optional<ResetKind> reportReset(QStringView name);
QString reportChartName(ChartKind chart);
std::optional<ChartKind> reportChart(QStringView name);
