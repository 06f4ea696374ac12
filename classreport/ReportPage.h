#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class ClassReport;
class ItemAnalysis;

// One part of the page: the attempts on one test, their figures, and the sentence that says
// which test it is and where its attempts come from.
struct PagePart {
    const ClassReport* report = nullptr;
    const ItemAnalysis* analysis = nullptr;
    QString about;
};

// The report as one page a teacher opens in any browser, prints or mails: UTF-8 HTML with its
// styles and charts inline, nothing fetched from anywhere and no script. Every text from a log
// or a question file stands in it as text. Paints its charts, so it needs a running
// QGuiApplication.
// Each part has its own sections; the problems of every part close the page.
QByteArray reportPage(const std::vector<PagePart>& parts, const QString& problems);
