#include "ClassReport.h"
#include "Cp1251.h"
#include "FileCheck.h"
#include "ItemAnalysis.h"
#include "Layout.h"
#include "LogLines.h"
#include "ReportFiles.h"
#include "ResultsLog.h"
#include "Rig.h"
#include "StepDriver.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A class that took a test in the real program's routines: the question file, one results log
// a pupil (one computer each), and who took it.
struct GeneratedClass {
    QString questionFile;
    QStringList logs;
    QStringList pupils;
    QStringList questions; // the text of each question, by number from 1
    int wrongPlus = 0;     // the question whose "+" stands on a wrong option, 0 for none
};

constexpr int kOneAnswerQuestions = 7; // questions 1 to 7: one right answer of four
constexpr int kTypedQuestion = 8;      // question 8: the answer typed

// Whether pupil `p` (0 the weakest) knows question `q`: the stronger the pupil, the more
// questions known, in an order that differs from pupil to pupil.
bool knows(int p, int q, int pupils) {
    return (p * 37 + q * 61) % 100 < 100 * (p + 1) / (pupils + 1);
}

// The option that is right for question q, and the wrong one the pupils who do not know it
// choose (the one the faulty file marks).
int rightOption(int q) {
    return q % 4;
}
int likelyWrongOption(int q) {
    return (q + 1) % 4;
}

// `pupils` pupils take an eight-question test in `folder`, each on a computer of their own; in
// question `wrongPlus` (0 for none) the file marks the wrong option the weak pupils choose
// instead of the right one. The last pupil's name is one a page must show as text.
GeneratedClass takeTest(const QString& folder, int pupils, int wrongPlus) {
    GeneratedClass c;
    c.wrongPlus = wrongPlus;
    QStringList lines;
    for (int q = 1; q <= kOneAnswerQuestions; ++q) {
        const QString text = QStringLiteral("Сколько будет %1 умножить на %2?").arg(q).arg(q + 2);
        c.questions << text;
        lines << QStringLiteral("STYLE 2") << QStringLiteral("#") << QStringLiteral("QWST:") << text
              << QStringLiteral("END.") << QStringLiteral("GOTHIC:");
        const int marked = q == wrongPlus ? likelyWrongOption(q) : rightOption(q);
        for (int o = 0; o < 4; ++o)
            lines << (o == marked ? QStringLiteral("+") : QStringLiteral("-"))
                  << QString::number(q * (q + 2) + (o - rightOption(q)));
        lines << QStringLiteral("END.");
    }
    c.questions << QStringLiteral("Столица <b>Франции</b> — это…");
    lines << QStringLiteral("STYLE 4") << QStringLiteral("#") << QStringLiteral("QWST:")
          << c.questions.back() << QStringLiteral("END.") << QStringLiteral("GOTHIC:")
          << QStringLiteral("ПАРИЖ") << QStringLiteral("END.") << QStringLiteral("EXIT");
    const QByteArray file = cp1251Text(lines);
    c.questionFile = QDir(folder).filePath(QStringLiteral("QWST.TVX"));
    QFile out(c.questionFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        qWarning("cannot write the question file");
    out.close();

    for (int p = 0; p < pupils; ++p) {
        const QString pupil = p + 1 == pupils ? QStringLiteral("<script>alert(1)</script>")
                                              : QStringLiteral("Ученик %1 7Б").arg(p + 1);
        c.pupils << pupil;
        Rig r(file.toStdString(), {"but2=1", "close;"});
        r.log.log_line(loglines::nameLine(cp1251::encode(pupil)));
        Button4Click(r.s);
        for (int q = 1; q <= kOneAnswerQuestions; ++q) {
            const int chosen = knows(p, q, pupils) ? rightOption(q) : likelyWrongOption(q);
            r.window.setChecked(layout::kRadioButtons[static_cast<size_t>(chosen)], true);
            Button1Click(r.s);
        }
        r.window.recordText(Ctl::ed_text, cp1251::encode(knows(p, kTypedQuestion, pupils)
                                                             ? QStringLiteral("ПАРИЖ")
                                                         : p % 2 == 0 ? QStringLiteral("ЛИОН")
                                                                      : QStringLiteral("МАРСЕЛЬ")));
        Button1Click(r.s);
        r.log.close_log();
        const QString log = QDir(folder).filePath(QStringLiteral("PC%1.pro").arg(p + 1));
        if (!QFile::copy(r.dir.path(files::kResultsLog), log))
            qWarning("cannot copy a log");
        c.logs << log;
    }
    return c;
}

ClassReport reportOf(const GeneratedClass& c) {
    ClassLogs logs;
    for (const QString& log : c.logs)
        if (!readResultsLog(log, QFileInfo(log).fileName(), logs))
            qWarning("cannot read %s", qPrintable(log));
    QFile f(c.questionFile);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const FileCheck check = checkQuestionBytes(bytes);
    return ClassReport(std::move(logs), &check);
}

// The services the browser calls by itself whatever page it shows (sign-in, updates, the
// clock): their requests are not the page's.
const QStringList kBrowserOwnHosts{
    QStringLiteral("accounts.google.com"),
    QStringLiteral("update.googleapis.com"),
    QStringLiteral("clients2.google.com"),
    QStringLiteral("redirector.gvt1.com"),
    QStringLiteral("safebrowsing.googleapis.com"),
    QStringLiteral("optimizationguide-pa.googleapis.com"),
};

// A TCP port on the loopback that takes connections and never answers: a browser sent through
// it as its proxy leaves a connection behind for every request it tries to make, with the
// request's first line ("CONNECT host:443 HTTP/1.1", "GET http://host/... HTTP/1.1").
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 64) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~Listener() {
        for (const Connection& c : connections_)
            ::close(c.fd);
        if (fd_ >= 0)
            ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }

    // Takes the connections waiting and what they sent so far; returns the hosts asked for by
    // requests that are not the browser's own, as "host" or "host:port".
    QStringList pageRequests() {
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                break;
            connections_.push_back({c, {}});
        }
        QStringList hosts;
        for (Connection& c : connections_) {
            char buffer[4096];
            for (ssize_t got; (got = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
                c.sent.append(buffer, got);
            if (c.sent.isEmpty())
                continue; // closed before a request, or not yet sent one
            // "CONNECT host:443 ..." or "GET http://host/path ..."
            const QString target = QString::fromLatin1(c.sent.split(' ').value(1));
            const QUrl url(target.contains(QStringLiteral("://"))
                               ? target
                               : QStringLiteral("https://") + target);
            if (!kBrowserOwnHosts.contains(url.host()))
                hosts << target;
        }
        return hosts;
    }

private:
    struct Connection {
        int fd;
        QByteArray sent;
    };
    int fd_ = -1;
    int port_ = 0;
    std::vector<Connection> connections_;
};

// The page as headless Chromium builds it, every request sent through `proxy`; `requests` gets
// the hosts the page asked for.
QString domInBrowser(const QString& chromium, const QString& page, Listener& proxy,
                     QStringList& requests) {
    // The browser keeps its profile, settings, caches and crash reports in the temporary
    // folder, not in the home folder of whoever runs the tests.
    QTemporaryDir profile;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        environment.insert(QString::fromLatin1(name), profile.path());
    QProcess browser;
    browser.setProcessEnvironment(environment);
    browser.start(chromium,
                  {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                   QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                   QStringLiteral("--disable-background-networking"),
                   QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                   QStringLiteral("--disable-extensions"), QStringLiteral("--disable-breakpad"),
                   QStringLiteral("--disable-features=OptimizationHints,"
                                  "OptimizationGuideModelDownloading,NetworkTimeServiceQuerying"),
                   QStringLiteral("--user-data-dir=") + profile.path(),
                   QStringLiteral("--proxy-server=127.0.0.1:%1").arg(proxy.port()),
                   QStringLiteral("--proxy-bypass-list=<-loopback>"), QStringLiteral("--dump-dom"),
                   QUrl::fromLocalFile(page).toString()});
    // A request held at the silent proxy would hold the page's load for ever: the first one
    // ends the wait.
    for (int waited = 0; waited < 60000 && !browser.waitForFinished(100); waited += 100)
        if (!proxy.pageRequests().isEmpty())
            break;
    requests = proxy.pageRequests();
    if (browser.state() != QProcess::NotRunning) {
        browser.kill();
        browser.waitForFinished(5000);
        return QString(); // held by a request or a script (an alert box waits for ever)
    }
    return QString::fromUtf8(browser.readAllStandardOutput());
}

// Runs headless Chromium on `url` with `options`, its profile and caches in a temporary folder
// and no request let out of the machine; returns what it printed, or an empty text when it did
// not end within a minute.
QString runBrowser(const QString& chromium, const QStringList& options, const QString& url) {
    QTemporaryDir profile;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        environment.insert(QString::fromLatin1(name), profile.path());
    QProcess browser;
    browser.setProcessEnvironment(environment);
    browser.start(
        chromium,
        QStringList{QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                    QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                    QStringLiteral("--disable-background-networking"),
                    QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                    QStringLiteral("--disable-extensions"), QStringLiteral("--disable-breakpad"),
                    QStringLiteral("--proxy-server=127.0.0.1:9"),
                    QStringLiteral("--user-data-dir=") + profile.path()} +
            options + QStringList{url});
    if (!browser.waitForFinished(60000)) {
        browser.kill();
        browser.waitForFinished(5000);
        return QString();
    }
    return QString::fromUtf8(browser.readAllStandardOutput());
}

// The report of a generated class of `pupils`, written into `dir`; the path of its page.
QString writtenPage(const QTemporaryDir& dir, int pupils) {
    const GeneratedClass c = takeTest(dir.path(), pupils, 0);
    const QString out = dir.filePath(QStringLiteral("report"));
    if (!writeReportFiles(reportOf(c), out).ok)
        return QString();
    return QDir(out).filePath(QStringLiteral("report.html"));
}

} // namespace

class ReportPageTest : public QObject {
    Q_OBJECT
private slots:
    void wrongPlusIsNamed_data();
    void wrongPlusIsNamed();
    void figuresAgreeWithTheAttemptsTable();
    void pageInABrowser();
    void printedPages_data();
    void printedPages();
    void narrowScreen_data();
    void narrowScreen();
};

void ReportPageTest::wrongPlusIsNamed_data() {
    QTest::addColumn<int>("wrongPlus");
    QTest::newRow("every key right") << 0;
    QTest::newRow("wrong + in question 3") << 3;
    QTest::newRow("wrong + in question 6") << 6;
}

// The class knows the test as it should; only the answers the faulty file marks differ. The
// remark that asks to check the marked answer names that question and no other.
void ReportPageTest::wrongPlusIsNamed() {
    QFETCH(int, wrongPlus);
    QTemporaryDir dir;
    const GeneratedClass c = takeTest(dir.path(), 25, wrongPlus);
    const ClassReport report = reportOf(c);
    QCOMPARE(report.logs().problems.size(), size_t(0));
    QCOMPARE(report.countedAttempts(CountedAttempts::FirstOfEachPupil).size(), size_t(25));
    const ItemAnalysis analysis(report, CountedAttempts::FirstOfEachPupil);
    QList<int> named;
    for (const QuestionFigures& f : analysis.questions())
        if (f.remark.contains(QStringLiteral("проверьте, верно ли отмечен ответ")))
            named << f.number;
    QCOMPARE(named, wrongPlus > 0 ? QList<int>{wrongPlus} : QList<int>{});
    // And the table says so on that question's row.
    const QStringList rows =
        QString::fromUtf8(report.questionsCsv(analysis)).split(QStringLiteral("\r\n"));
    for (const QString& row : rows)
        if (row.contains(QStringLiteral("проверьте")))
            QCOMPARE(row.section(QLatin1Char(';'), 0, 0), QString::number(wrongPlus));
}

// The figures of questions.csv and summary.csv, worked out again from attempts.csv the way a
// spreadsheet does (CORREL, VAR.S, STDEV.S), for the generated class of one attempt a pupil.
void ReportPageTest::figuresAgreeWithTheAttemptsTable() {
    QTemporaryDir dir;
    const GeneratedClass c = takeTest(dir.path(), 25, 3);
    const ClassReport report = reportOf(c);
    const ItemAnalysis analysis(report, CountedAttempts::FirstOfEachPupil);
    const auto rowsOf = [](const QByteArray& csv) {
        QStringList rows = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
        rows.removeFirst();
        rows.removeLast();
        return rows;
    };
    const int k = kTypedQuestion;
    std::vector<std::vector<double>> points(static_cast<size_t>(k)); // by question, by attempt
    std::vector<double> totals;
    for (const QString& row : rowsOf(report.attemptsCsv())) {
        const QStringList f = row.split(QLatin1Char(';'));
        QCOMPARE(f.size(), 8 + k);
        double total = 0;
        for (int q = 0; q < k; ++q) {
            points[static_cast<size_t>(q)].push_back(f[8 + q].toDouble());
            total += f[8 + q].toDouble();
        }
        totals.push_back(total);
    }
    const double n = static_cast<double>(totals.size());
    QCOMPARE(n, 25.0);
    const auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v)
            s += x;
        return s / static_cast<double>(v.size());
    };
    const auto varS = [&](const std::vector<double>& v) {
        const double m = mean(v);
        double s = 0;
        for (double x : v)
            s += (x - m) * (x - m);
        return s / (static_cast<double>(v.size()) - 1);
    };
    const auto correl = [&](const std::vector<double>& a, const std::vector<double>& b) {
        const double ma = mean(a);
        const double mb = mean(b);
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            ab += (a[i] - ma) * (b[i] - mb);
            aa += (a[i] - ma) * (a[i] - ma);
            bb += (b[i] - mb) * (b[i] - mb);
        }
        return ab / std::sqrt(aa * bb);
    };
    const auto shown = [](double value) {
        return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    };
    double itemVariances = 0;
    QStringList expected;
    for (int q = 0; q < k; ++q) {
        const std::vector<double>& x = points[static_cast<size_t>(q)];
        std::vector<double> rest;
        for (size_t i = 0; i < x.size(); ++i)
            rest.push_back(totals[i] - x[i]);
        itemVariances += varS(x);
        expected << QStringLiteral("%1;%2;%3")
                        .arg(q + 1)
                        .arg(shown(mean(x) / 4 * 100), shown(100 * correl(x, rest)));
    }
    QStringList got;
    for (const QString& row : rowsOf(report.questionsCsv(analysis))) {
        const QStringList f = row.split(QLatin1Char(';'));
        got << QStringList{f[0], f[8], f[9]}.join(QLatin1Char(';'));
    }
    got.sort();
    QCOMPARE(got, expected);
    const double alpha = k / (k - 1.0) * (1 - itemVariances / varS(totals));
    const QStringList summary = rowsOf(analysis.summaryCsv());
    QCOMPARE(
        summary.mid(0, 7),
        (QStringList{QStringLiteral("Попыток в расчёте;25"), QStringLiteral("Вопросов;8"),
                     QStringLiteral("Средний балл;") + shown(mean(totals)),
                     summary[3], // the median, not a spreadsheet's sum
                     QStringLiteral("Стандартное отклонение;") + shown(std::sqrt(varS(totals))),
                     QStringLiteral("Альфа Кронбаха, %;") + shown(100 * alpha),
                     QStringLiteral("Стандартная ошибка;") +
                         shown(std::sqrt(varS(totals)) * std::sqrt(1 - alpha))}));
}

// The page as a teacher opens it: a real browser loads it with no request leaving the machine,
// and shows every pupil and every question, the name that looks like a script as text.
void ReportPageTest::pageInABrowser() {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        QSKIP("chromium is not installed here (scripts/install-deps.sh installs it)");
    QTemporaryDir dir;
    // KEEP_REPORT_PAGE=1 keeps the class and its report to look at (the path is printed).
    if (qEnvironmentVariableIsSet("KEEP_REPORT_PAGE")) {
        dir.setAutoRemove(false);
        qInfo("the report stays in %s", qPrintable(dir.path()));
    }
    const GeneratedClass c = takeTest(dir.path(), 25, 3);
    const ClassReport report = reportOf(c);
    const QString out = dir.filePath(QStringLiteral("report"));
    const ReportWritten written = writeReportFiles(report, out);
    QVERIFY2(written.ok, qPrintable(written.failure));

    // The browser's own requests are told apart by their hosts, which the page never names.
    QFile page(QDir(out).filePath(QStringLiteral("report.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    for (const QString& host : kBrowserOwnHosts)
        QVERIFY(!html.contains(host));

    Listener proxy;
    QVERIFY(proxy.port() > 0);
    QStringList requests;
    const QString dom = domInBrowser(chromium, page.fileName(), proxy, requests);
    QVERIFY2(requests.isEmpty(), qPrintable(QStringLiteral("the page asked for: ") +
                                            requests.join(QStringLiteral(", "))));
    QVERIFY2(dom.contains(QStringLiteral("</html>")),
             "the browser did not finish the page: a request or a script held it");
    for (const QString& pupil : c.pupils)
        QVERIFY2(
            dom.contains(QStringLiteral("<td>") + pupil.toHtmlEscaped() + QStringLiteral("</td>")),
            qPrintable(pupil));
    for (const QString& question : c.questions)
        QVERIFY2(dom.contains(question.toHtmlEscaped()), qPrintable(question));
    QVERIFY(!dom.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // The questions table has a row for each question and marks the faulty one.
    const QRegularExpression problemRow(
        QStringLiteral("<tr class=\"problem\"><td class=\"n\">3</td>((?!</tr>).)*"
                       "проверьте, верно ли отмечен ответ"),
        QRegularExpression::DotMatchesEverythingOption);
    QVERIFY(dom.contains(problemRow));
}

// Printed on A4, a section starts a new page only when it would not fit on the one begun: a
// small class's report takes a few pages, not a page a section.
void ReportPageTest::printedPages_data() {
    QTest::addColumn<int>("pupils");
    QTest::addColumn<int>("pages"); // at most
    QTest::newRow("3 pupils") << 3 << 3;
    QTest::newRow("25 pupils") << 25 << 5;
}

void ReportPageTest::printedPages() {
    QFETCH(int, pupils);
    QFETCH(int, pages);
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        QSKIP("chromium is not installed here (scripts/install-deps.sh installs it)");
    QTemporaryDir dir;
    const QString page = writtenPage(dir, pupils);
    QVERIFY(!page.isEmpty());
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    runBrowser(chromium,
               {QStringLiteral("--no-pdf-header-footer"), QStringLiteral("--print-to-pdf=") + pdf},
               QUrl::fromLocalFile(page).toString());
    QFile printed(pdf);
    QVERIFY2(printed.open(QIODevice::ReadOnly), "the browser printed no PDF");
    // Each page of a PDF is an object of type /Page.
    const QString bytes = QString::fromLatin1(printed.readAll());
    const auto count = bytes.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)")));
    QVERIFY2(count >= 1 && count <= pages, qPrintable(QString::number(count)));
}

// On a phone's screen 390 pixels wide no table is wider than the page: their texts wrap.
// The page is shown in a frame of that width, and a script of the frame's page (the report has
// none) measures each table.
void ReportPageTest::narrowScreen_data() {
    QTest::addColumn<int>("pupils");
    QTest::newRow("3 pupils") << 3;
    QTest::newRow("25 pupils") << 25;
}

void ReportPageTest::narrowScreen() {
    QFETCH(int, pupils);
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        QSKIP("chromium is not installed here (scripts/install-deps.sh installs it)");
    QTemporaryDir dir;
    const QString page = writtenPage(dir, pupils);
    QVERIFY(!page.isEmpty());
    const QString frame = dir.filePath(QStringLiteral("frame.html"));
    QFile f(frame);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(
                "<!DOCTYPE html><html><body style=\"margin:0\"><iframe id=\"f\" src=\"%1\" "
                "style=\"width:390px;height:800px;border:0\"></iframe><script>"
                "document.getElementById('f').addEventListener('load', function () {"
                "  var d = this.contentDocument, w = d.documentElement.clientWidth, wide = [];"
                "  d.querySelectorAll('table').forEach(function (t, i) {"
                "    if (t.getBoundingClientRect().right > w + 0.5 ||"
                "        t.scrollWidth > t.clientWidth + 0.5) wide.push(i); });"
                "  var p = document.createElement('pre'); p.id = 'measured';"
                "  p.textContent = w + ' ' + d.documentElement.scrollWidth + ' ' + "
                "    d.querySelectorAll('table').length + ' [' + wide.join(',') + ']';"
                "  document.body.appendChild(p); });"
                "</script></body></html>")
                .arg(QUrl::fromLocalFile(page).toString())
                .toUtf8());
    f.close();
    const QString dom = runBrowser(
        chromium, {QStringLiteral("--allow-file-access-from-files"), QStringLiteral("--dump-dom")},
        QUrl::fromLocalFile(frame).toString());
    const QRegularExpressionMatch m =
        QRegularExpression(
            QStringLiteral("<pre id=\"measured\">(\\d+) (\\d+) (\\d+) \\[([^\\]]*)\\]"))
            .match(dom);
    QVERIFY2(m.hasMatch(), qPrintable(dom.right(2000)));
    const int width = m.captured(1).toInt();
    // The frame's width less a scroll bar at most.
    QVERIFY2(width > 300 && width <= 390, qPrintable(m.captured(0)));
    QCOMPARE(m.captured(3).toInt(), 4); // the class, the questions, the answers, the pupils
    QCOMPARE(m.captured(4), QString()); // no table wider than the screen
    QCOMPARE(m.captured(2).toInt(), width);
}

QTEST_MAIN(ReportPageTest)
#include "tst_reportpage.moc"
