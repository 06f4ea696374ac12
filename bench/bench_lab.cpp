// The teacher's lab window measured on a lab folder, for scripts/measure-lab.sh:
//   bench_lab make DIR COMPUTERS LOG_BYTES     a lab folder of computers with logs that size
//   bench_lab view DIR SECONDS                 the first view, then the idle poll rounds
//   bench_lab live DIR COMPUTERS SECONDS [--no-notify]
//                                              lines written while the window watches: how long
//                                              each takes to reach the table
#include "ClassModel.h"
#include "ClassWindow.h"
#include "Cp1251.h"
#include "LogLines.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// Turns one log line into file bytes, ending it with CR LF. The length is passed explicitly, so
// the bytes need no terminating zero.
QByteArray line(const Bytes& b) {
    return QByteArray(b.data(), static_cast<qsizetype>(b.size())) + "\r\n";
}

// One pupil's stretch of the log: the name, then a header and a verdict for each question, then
// the grade if the attempt is finished. Every third verdict is wrong, so 20 questions give 14
// right and 6 wrong.
QByteArray attempt(int pupil, int questions, bool graded) {
    QByteArray out = line(loglines::nameLine(cp1251::fromUtf8("Ученик ") + std::to_string(pupil)));
    for (int q = 1; q <= questions; ++q)
        out += line(loglines::questionHeader(q, 2)) + line(loglines::singleVerdict(q % 3 != 0));
    if (graded)
        out += line(loglines::gradeLine(4));
    return out;
}

// User and system time of the whole process, all its threads together, so work the window does off
// the main thread counts too.
double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Resident memory now, not the peak. A line such as "VmRSS:   51200 kB" loses its first six
// characters and its padding, and the first word left is 51200. Gives -1 if the file cannot be
// opened or has no such line.
long rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs the event loop, as the window's own would run, for `ms` milliseconds.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int make(const QString& dir, int computers, qint64 logBytes) {
    // A year of pupils on each computer, the last one still answering.
    QByteArray log;
    // Only whole attempts are added, so the log ends up somewhat longer than logBytes: by less
    // than one attempt, plus the unfinished one below.
    for (int p = 0; log.size() < logBytes; ++p)
        log += attempt(p, 20, true);
    // Three questions and no grade. live() carries on from here, so its counters start at 3 and
    // must change together with this number.
    log += attempt(99999, 3, false);
    QByteArray test;
    // Twenty questions, as in the finished attempts above; live() expects the same total in the
    // table's text.
    for (int q = 1; q <= 20; ++q)
        test += "STYLE 2\r\n#\r\nQWST:\r\nQ" + QByteArray::number(q) +
                "\r\nEND.\r\nGOTHIC:\r\n+\r\na\r\n-\r\nb\r\n-\r\nc\r\n-\r\nd\r\nEND.\r\n";
    test += "EXIT\r\n";
    for (int i = 1; i <= computers; ++i) {
        const QString folder = QStringLiteral("%1/pc%2").arg(dir).arg(i);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/PROFILE.pro"));
        QFile t(folder + QStringLiteral("/QWST.TVX"));
        // Comparing the written size with the whole size also catches a short write. The first
        // failure ends the run and leaves the folders already made.
        if (!f.open(QIODevice::WriteOnly) || f.write(log) != log.size() ||
            !t.open(QIODevice::WriteOnly) || t.write(test) != test.size())
            return 1;
    }
    return 0;
}

// Both clocks start before the window is constructed, so whatever its constructor does counts
// towards the first view.
int view(const QString& dir, int seconds) {
    const double cpu0 = cpuMs();
    QElapsedTimer wall;
    wall.start();
    ClassWindow window(dir, QString(), {1000, true});
    window.show();
    QApplication::processEvents();
    const double firstMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    const double firstCpu = cpuMs() - cpu0;
    std::printf("first view: %d computers in %.0f ms (%.0f ms CPU), %.1f MB of logs read, "
                "memory %ld kB\n",
                window.model().rowCount(), firstMs, firstCpu,
                static_cast<double>(window.model().bytesRead()) / 1e6, rssKb());
    // Idle: the poll rounds with nothing changed.
    runFor(1500); // the first paint and the watches settle first
    // Taken only after the settling time, so that the cost of the first view does not leak into
    // the idle figure.
    const double cpu1 = cpuMs();
    runFor(seconds * 1000);
    const double idleCpu = cpuMs() - cpu1;
    const int rounds = seconds; // a poll round a second
    // The share of a core is CPU milliseconds over seconds * 1000, times 100, hence the division
    // by seconds * 10: 50 ms in 10 s is 0.50%. The rounds are worked out from the time, not
    // counted.
    std::printf("idle: %.0f ms CPU in %d s, %.2f%% of a core, %.1f ms CPU a poll round "
                "(%d rounds); memory %ld kB\n",
                idleCpu, seconds, idleCpu / (seconds * 10.0), idleCpu / std::max(1, rounds), rounds,
                rssKb());
    return 0;
}

// Writes to the logs and watches the table in the same process and event loop, with one line on
// its way at a time. The CPU share printed therefore includes the writer's own work.
int live(const QString& dir, int computers, int seconds, bool notify) {
    ClassWindow window(dir, QString(), {1000, notify});
    window.show();
    QApplication::processEvents();
    ClassModel& model = window.model();
    // Last question written for each computer, indexed by its number from 1; entry 0 is unused.
    // The first line written to a computer is thus for question 4.
    std::vector<int> question(static_cast<size_t>(computers) + 1, 3);
    std::vector<double> waits;
    // The line being waited for; row -1 means none, which lets the writer send the next.
    struct Pending {
        int row = -1;
        QString expected;
        QElapsedTimer since;
    } pending;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] {
        // The model may report changes to other rows or cells first, so only the expected text in
        // the expected row stops the clock.
        if (pending.row >= 0 && model.text(pending.row, ClassModel::Question) == pending.expected) {
            waits.push_back(static_cast<double>(pending.since.nsecsElapsed()) / 1e6);
            pending.row = -1;
        }
    });
    QTimer writer;
    writer.setInterval(400);
    QObject::connect(&writer, &QTimer::timeout, [&] {
        if (pending.row >= 0)
            return; // the last line has not shown yet
        // bounded(n) gives 0 to n - 1, so adding 1 matches the folders pc1 to pcN.
        const int pc = 1 + static_cast<int>(QRandomGenerator::global()->bounded(computers));
        const int q = ++question[static_cast<size_t>(pc)];
        QFile f(QStringLiteral("%1/pc%2/PROFILE.pro").arg(dir).arg(pc));
        if (!f.open(QIODevice::Append))
            return;
        pending.row = model.rowOf(QStringLiteral("pc%1").arg(pc));
        pending.expected = QStringLiteral("%1 из 20").arg(q);
        // The clock starts before the write. The file is flushed when `f` closes at the end of
        // this handler, so the wait includes the write itself.
        pending.since.start();
        f.write(line(loglines::questionHeader(q, 2)) + line(loglines::singleVerdict(true)));
    });
    writer.start();
    const double cpu0 = cpuMs();
    runFor(seconds * 1000);
    const double cpu = cpuMs() - cpu0;
    // Sorting puts the median in the middle and the slowest at the back. A line still awaited when
    // time runs out is not among them.
    std::sort(waits.begin(), waits.end());
    if (waits.empty()) {
        std::printf("no line reached the table\n");
        return 1;
    }
    std::printf("%s: %zu lines, on screen after %.1f ms at the median, %.1f ms at most; "
                "%.2f%% of a core while they came\n",
                notify ? "with notifications" : "polling only", waits.size(),
                waits[waits.size() / 2], waits.back(), cpu / (seconds * 10.0));
    // The exit status is the verdict for a calling script: 0 only if even the slowest line showed
    // within 2000 ms, twice the 1000 handed to the window.
    return waits.back() <= 2000 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Constructed before the mode is chosen, so even `make`, which only writes files, needs a
    // usable Qt platform.
    QApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() >= 5 && a[1] == QLatin1String("make"))
        return make(a[2], a[3].toInt(), a[4].toLongLong());
    if (a.size() >= 4 && a[1] == QLatin1String("view"))
        return view(a[2], a[3].toInt());
    if (a.size() >= 5 && a[1] == QLatin1String("live"))
        return live(a[2], a[3].toInt(), a[4].toInt(), !a.contains(QStringLiteral("--no-notify")));
    std::fprintf(stderr, "usage: bench_lab make DIR N BYTES | view DIR SECONDS | live DIR N "
                         "SECONDS [--no-notify]\n");
    return 2;
}
