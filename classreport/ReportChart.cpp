/*
 * Paints the grade bars and the per-question share bars through one set of QPainter routines, onto
 * a bitmap or into SVG text. The drawing functions take a top coordinate and return the y below
 * what they drew, so the question rows start where the grade bars end. The canvas size is worked
 * out beforehand by separate sums, gradesBottom and chartHeight, which have to be kept in step
 * with the steps the painters take. svgOf turns any of these paintings into an element that can
 * stand inside a page.
 */
#include "ReportChart.h"

#include "ClassReport.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 1000;
constexpr int kMargin = 30;
constexpr int kGradeArea = 220; // height of the grade bars at their tallest
constexpr int kRowHeight = 28;  // one question in the lower chart

// The size is in pixels, not points, so the texts keep their proportion to the fixed pixel layout
// whatever the resolution of the device painted on.
QFont font(int pixels, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                   QStringLiteral("Arial")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QColor gradeColour(int grade) {
    switch (grade) {
    case 2:
        return QColor(0xD9, 0x53, 0x4F);
    case 3:
        return QColor(0xF0, 0xAD, 0x4E);
    case 4:
        return QColor(0x5B, 0xC0, 0xDE);
    default:
        return QColor(0x5C, 0xB8, 0x5C);
    }
}

// From red for a question nobody got right to green for one everybody did.
QColor shareColour(double share) {
    // The hue runs from 0 (red) to 1/3 (green): a share of 50 gives t = 0.5 and hue 1/6, yellow.
    // Shares outside 0 to 100 are held to the ends.
    const double t = std::clamp(share / 100.0, 0.0, 1.0);
    return QColor::fromHsvF(static_cast<float>(t / 3.0), 0.65f, 0.85f);
}

// Where the grade bars end below `top`.
int gradesBottom(int top) {
    // Repeats the steps of drawGrades: 40 for the heading, the bars, 24 for the count above the
    // tallest bar, 40 for the labels. With top 20 both give 344; a change to one needs the same
    // change to the other.
    return top + 40 + kGradeArea + 24 + 40;
}

// The bar of a share: grey to its full length, coloured as far as the share goes.
void drawShareBar(QPainter& p, const QRect& bar, double share) {
    p.fillRect(bar, QColor(0xEE, 0xEE, 0xEE));
    // A share of 62.5 on a bar 400 wide colours 250 pixels.
    const int w =
        static_cast<int>(std::lround(std::clamp(share, 0.0, 100.0) * bar.width() / 100.0));
    p.fillRect(QRect(bar.left(), bar.top(), w, bar.height()), shareColour(share));
}

int drawGrades(QPainter& p, const ClassReport& report, int top) {
    const std::array<int, 4> counts = report.gradeCounts();
    int graded = 0;
    for (int c : counts)
        graded += c;
    p.setFont(font(20, true));
    p.setPen(Qt::black);
    p.drawText(kMargin, top + 22, QStringLiteral("Оценки (попыток с оценкой: %1)").arg(graded));
    top += 40;
    // At least 1, so that a report without any graded attempt draws four empty bars and does not
    // divide by zero.
    const int tallest = std::max(1, *std::max_element(counts.begin(), counts.end()));
    const int barWidth = 140;
    // 1000 − 60 − 560 leaves 380, a gap of 95 for each bar; half a gap stands before the first, so
    // the bars start at 77, 312, 547 and 782.
    const int gap = (kWidth - 2 * kMargin - 4 * barWidth) / 4;
    const int base = top + kGradeArea + 24;
    for (int i = 0; i < 4; ++i) {
        const int x = kMargin + gap / 2 + i * (barWidth + gap);
        // Heights are relative to the commonest grade, in whole pixels: counts of 1, 4, 8 and 2
        // give 27, 110, 220 and 55. Index 0 holds grade 2, hence the i + 2 below.
        const int h = counts[static_cast<size_t>(i)] * kGradeArea / tallest;
        p.fillRect(x, base - h, barWidth, h, gradeColour(i + 2));
        p.setPen(Qt::black);
        p.setFont(font(18, true));
        p.drawText(QRect(x, base - h - 24, barWidth, 22), Qt::AlignCenter,
                   QString::number(counts[static_cast<size_t>(i)]));
        p.setFont(font(18));
        p.drawText(QRect(x, base + 4, barWidth, 24), Qt::AlignCenter,
                   QStringLiteral("оценка %1").arg(i + 2));
    }
    p.fillRect(kMargin, base, kWidth - 2 * kMargin, 2, Qt::black);
    return base + 40;
}

int drawQuestions(QPainter& p, const ClassReport& report, CountedAttempts which, int top) {
    std::vector<ClassReport::QuestionRow> rows = report.questionRows(which);
    // The chart goes by question number, whereas the page keeps the order questionRows gives,
    // hardest first.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.number < b.number; });
    p.setFont(font(20, true));
    p.setPen(Qt::black);
    p.drawText(kMargin, top + 22, QStringLiteral("Доля верных ответов (4 балла из 4) по вопросам"));
    p.setFont(font(16));
    p.drawText(kMargin, top + 44, countedText(which));
    top += 58;
    const int labelWidth = 50;
    const int barLeft = kMargin + labelWidth;
    const int barWidth = 400;
    const int valueLeft = barLeft + barWidth + 10;
    const int textLeft = valueLeft + 150;
    for (const auto& r : rows) {
        const int y = top;
        p.setFont(font(16, true));
        p.setPen(Qt::black);
        p.drawText(QRect(kMargin, y, labelWidth - 6, kRowHeight - 4),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("В%1").arg(r.number));
        drawShareBar(p, QRect(barLeft, y + 3, barWidth, kRowHeight - 10), r.share());
        p.setFont(font(16));
        p.drawText(QRect(valueLeft, y, 145, kRowHeight - 4), Qt::AlignLeft | Qt::AlignVCenter,
                   rightShareText(r));
        p.setPen(QColor(0x44, 0x44, 0x44));
        // The metrics are taken after setFont, so the text is cut for the font it is drawn in; 330
        // pixels remain for it between x = 640 and the right margin.
        const QFontMetrics metrics(p.font());
        p.drawText(QRect(textLeft, y, kWidth - kMargin - textLeft, kRowHeight - 4),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(r.info.text, Qt::ElideRight, kWidth - kMargin - textLeft));
        top += kRowHeight;
    }
    return top + 10;
}

int chartHeight(const ClassReport& report) {
    // 20 questions give 468 + 560 = 1028, while the rows end at 402 + 560 = 962. The fixed part
    // must stay larger than what stands above the rows, or the last ones fall off the picture.
    return 40 + kGradeArea + 110 + 68 + report.questionCount() * kRowHeight + 30;
}

void drawChart(QPainter& p, const ClassReport& report, CountedAttempts which) {
    const int top = drawGrades(p, report, kMargin - 10);
    drawQuestions(p, report, which, top);
}

} // namespace

QImage drawReportChart(const ClassReport& report, CountedAttempts which) {
    QImage image(kWidth, chartHeight(report), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawChart(p, report, which);
    return image;
}

namespace {

// What `paint` draws on a picture of `size`, as an SVG element to stand in a page: without the
// XML declaration, and scaling to the width it is given.
template <typename Paint> QByteArray svgOf(QSize size, const QString& title, Paint paint) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    {
        // The block ends the painter before the buffer is closed: the generator completes the
        // document when painting ends.
        QPainter p(&svg);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
    }
    buffer.close();
    // The XML declaration and doctype before the element have no place inside HTML; if no element
    // is found the result is empty.
    const qsizetype start = bytes.indexOf("<svg");
    return start >= 0 ? bytes.mid(start) : QByteArray();
}

} // namespace

QByteArray reportChartSvg(const ClassReport& report, CountedAttempts which) {
    return svgOf(QSize(kWidth, chartHeight(report)), QStringLiteral("Отчёт по классу"),
                 [&](QPainter& p) { drawChart(p, report, which); });
}

QByteArray gradeChartSvg(const ClassReport& report) {
    // The same top as drawChart uses, so the bars stand as they do in the full chart.
    const int top = kMargin - 10;
    return svgOf(QSize(kWidth, gradesBottom(top)), QStringLiteral("Оценки"),
                 [&](QPainter& p) { drawGrades(p, report, top); });
}

QByteArray shareBarSvg(double share, int width, int height) {
    return svgOf(QSize(width, height), QStringLiteral("%1 %").arg(share, 0, 'f', 1),
                 [&](QPainter& p) { drawShareBar(p, QRect(0, 0, width, height), share); });
}
