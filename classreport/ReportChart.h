#pragma once

#include <QByteArray>
#include <QImage>

class ClassReport;

// The class at a glance: how many attempts got each grade, and the share of right answers to
// each question. Needs a running QGuiApplication for its fonts.
QImage drawReportChart(const ClassReport& report);

// The grade bars of the chart alone, drawn by the same painting, as an <svg> element for a page.
QByteArray gradeChartSvg(const ClassReport& report);

// The bar the chart draws for a share (0 to 100) of a question, as an <svg> element.
QByteArray shareBarSvg(double share, int width, int height);
