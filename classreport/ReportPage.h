#pragma once

#include <QByteArray>
#include <QString>

class ClassReport;
class ItemAnalysis;

// The report as one page a teacher opens in any browser, prints or mails: UTF-8 HTML with its
// styles and charts inline, nothing fetched from anywhere and no script. Every text from a log
// or a question file stands in it as text. Paints its charts, so it needs a running
// QGuiApplication.
QByteArray reportPage(const ClassReport& report, const ItemAnalysis& analysis,
                      const QString& problems);
