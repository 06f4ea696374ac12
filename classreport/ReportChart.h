#pragma once

#include "ClassReport.h"

#include <QByteArray>
#include <QImage>

// The class at a glance: how many attempts got each grade, and the share of right answers to
// each question over the attempts `which` counts, as the questions table gives it. Needs a
// running QGuiApplication for its fonts.
QImage drawReportChart(const ClassReport& report,
                       CountedAttempts which = CountedAttempts::FirstOfEachPupil);

// The same chart by the same painting, as an <svg> element: its texts stand in it as text.
QByteArray reportChartSvg(const ClassReport& report,
                          CountedAttempts which = CountedAttempts::FirstOfEachPupil);

// The grade bars of the chart alone, drawn by the same painting, as an <svg> element for a page.
QByteArray gradeChartSvg(const ClassReport& report);

// The bar the chart draws for a share (0 to 100) of a question, as an <svg> element.
QByteArray shareBarSvg(double share, int width, int height);
