#pragma once

#include <QImage>

class ClassReport;

// The class at a glance: how many attempts got each grade, and the share of right answers to
// each question. Needs a running QGuiApplication for its fonts.
QImage drawReportChart(const ClassReport& report);
