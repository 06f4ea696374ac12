// Pupils' programs of a lesson over the network, simulated in one process on one event loop, for
// scripts/measure-lesson.sh:
//
//   bench_lesson --local CLASS_FOLDER ATTEMPTS
//   bench_lesson --port P [--host H] [--code CODE] [--pupils N] [--rate R] [--duration S]
//                [--idle S --server-pid PID] [--retry-ms MS] [--report FILE]
//
// Each pupil speaks the protocol over TLS as the pupil's program does (trusting any
// certificate): Hello as computer pc0001, pc0002..., the files, IntroDone, SignIn. Once every
// pupil is signed in, optionally nobody clicks for `--idle` seconds while the server's CPU time
// is taken from /proc; then R clicks a second in all, spread evenly over the pupils: "Начать",
// then question after question (an option ticked, "Вперед"), and "Выход" on the results screen,
// for `--duration` seconds or until every pupil has ended its attempt. For each click it measures
// the time from the write to the first window change that answers it: the countdown's own
// changes, which the server sends every second by itself, are told apart and not counted.
//
// Prints the click-to-answer times (median, p90, p99, max), the clicks sent and answered, how
// many pupils ended their attempt, and a last line RESULT key=value... for the script. The
// report file gets a line a computer: name, "Вперед" clicks answered, sent, ended (0/1).
//
// With --local, the same clicks go straight to the server's own attempts in this process, on
// computers local0001... of the class folder: the handlers' time, which a local run spends too.
#include "Cp1251.h"
#include "Layout.h"
#include "Protocol.h"
#include "RemoteAttempt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = net::kDefaultPort;
    QString code;
    int pupils = 30;
    double rate = 15;     // clicks a second, all pupils together
    double duration = 60; // seconds of clicking at most
    int idleSeconds = 0;
    qint64 serverPid = 0;
    int retryMs = 1000;
    int connectSeconds = 180; // how long the pupils may take to sign in, all of them
    QString report;
    bool noDelay =
        false; // TCP_NODELAY on the pupils' sockets, which the pupil's program leaves off
};

double cpuSecondsOfSelf() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time (user and system) of another process, from /proc/PID/stat; negative when unreadable.
double cpuSecondsOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The command's name may hold spaces: the fields are counted after its closing parenthesis.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // Fields 14 and 15 of the line (utime, stime); the state, field 3, is the first here.
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The countdown's tick changes the time left and the bar, nothing else: such a frame is the
// server's own, never the answer to a click.
bool isCountdownOnly(const net::Changes& c) {
    if (c.width || c.shown || c.focus || c.board)
        return false;
    if (!c.progress && c.controls.empty())
        return false;
    return std::all_of(c.controls.begin(), c.controls.end(), [](const net::ControlChange& e) {
        return e.control == Ctl::Label20 || e.control == Ctl::Label22;
    });
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

void printByButton(const std::array<std::vector<double>, 3>& byButton) {
    const char* const buttons[] = {"\"Начать\"", "\"Вперед\"", "\"Выход\""};
    for (size_t b = 0; b < 3; ++b) {
        std::vector<double> times = byButton[b];
        std::sort(times.begin(), times.end());
        std::printf("  %s: %zu clicks, median %.2f ms, p99 %.2f ms, max %.2f ms\n", buttons[b],
                    times.size(), percentile(times, 0.5), percentile(times, 0.99),
                    times.empty() ? 0 : times.back());
    }
}

class Pupil;

// What all the pupils share: the options, the clock, the times measured and the counts.
struct Run {
    Options options;
    QElapsedTimer clock;
    std::vector<double> answerMs;
    // The same times by the button clicked: "Начать", "Вперед", "Выход".
    std::array<std::vector<double>, 3> answerMsByButton;
    int clicksSent = 0;
    int clicksAnswered = 0;
    int clicksLost = 0; // the connection went before the answer came
    int countdownFrames = 0;
    int errors = 0;
    int connects = 0;     // connections begun, the first of each pupil's included
    int connectsLost = 0; // connections that went after their Welcome, before the end
    std::map<int, int> refusals;
    QString firstError;
};

class Pupil : public QObject {
public:
    enum class Stage { Away, Connecting, Welcomed, FilesDone, SigningIn, Ready, Ending, Ended };

    Pupil(Run& run, int number)
        : run_(run)
        , computer_(QStringLiteral("pc%1").arg(number, 4, 10, QLatin1Char('0')))
        , number_(number) {
        retry_.setSingleShot(true);
        connect(&retry_, &QTimer::timeout, this, &Pupil::connectToServer);
    }

    const QString& computer() const { return computer_; }
    Stage stage() const { return stage_; }
    bool ready() const { return stage_ == Stage::Ready && !awaiting_; }
    bool awaiting() const { return awaiting_; }
    int forwardAnswered() const { return forwardAnswered_; }
    int forwardSent() const { return forwardSent_; }

    void connectToServer() {
        ++run_.connects;
        socket_ = std::make_unique<QSslSocket>();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        socket_->setSslConfiguration(tls);
        reader_ = std::make_unique<net::FrameReader>(net::FrameReader::Side::Pupil);
        stage_ = Stage::Connecting;
        QSslSocket* s = socket_.get();
        connect(s, &QSslSocket::encrypted, this, [this] {
            net::Hello hello;
            hello.computer = computer_;
            hello.code = run_.options.code;
            send(net::frame(net::Type::Hello, net::encode(hello)));
        });
        connect(s, &QIODevice::readyRead, this, &Pupil::readFrames);
        connect(s, &QAbstractSocket::disconnected, this, &Pupil::lost);
        connect(s, &QAbstractSocket::errorOccurred, this, [this] {
            if (socket_ && socket_->state() != QAbstractSocket::ConnectedState)
                lost();
        });
        if (run_.options.noDelay)
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        s->connectToHostEncrypted(run_.options.host, run_.options.port);
    }

    void ping() {
        if (socket_ && stage_ != Stage::Connecting && stage_ != Stage::Away &&
            stage_ != Stage::Ended)
            send(net::frame(net::Type::Ping));
    }

    // The pupil's next click, as the window on screen offers it.
    void click() {
        QByteArray out;
        Ctl control = Ctl::Button3;
        if (usable(Ctl::Button4)) {
            control = Ctl::Button4;
        } else if (usable(Ctl::Button1)) {
            // A question with one answer shows radio buttons, one with several check boxes.
            if (usable(Ctl::RadioButton1)) {
                const Ctl pick = layout::kRadioButtons[static_cast<size_t>(number_ % 4)];
                out += net::frame(net::Type::Checked, net::encode(net::Checked{pick, true}));
            } else {
                for (Ctl c : {Ctl::CheckBox1, Ctl::CheckBox3})
                    if (usable(c))
                        out += net::frame(net::Type::Checked, net::encode(net::Checked{c, true}));
            }
            control = Ctl::Button1;
            ++forwardSent_;
        } else if (!usable(Ctl::Button3)) {
            return; // nothing to click: the window waits for the server
        }
        if (control == Ctl::Button3)
            stage_ = Stage::Ending;
        out += net::frame(net::Type::Click, net::encode(net::Click{control}));
        awaiting_ = true;
        awaitingButton_ = control == Ctl::Button4 ? 0 : control == Ctl::Button1 ? 1 : 2;
        ++run_.clicksSent;
        sentAt_ = run_.clock.nsecsElapsed();
        send(out);
    }

    void close() {
        retry_.stop();
        if (socket_) {
            socket_->disconnect(this);
            socket_->abort();
        }
    }

private:
    bool usable(Ctl c) const {
        const Shown& s = shown_[static_cast<size_t>(c)];
        return s.visible && s.enabled;
    }

    void send(const QByteArray& bytes) {
        if (socket_)
            socket_->write(bytes);
    }

    void readFrames() {
        while (socket_ && socket_->bytesAvailable() > 0) {
            const QByteArray chunk = socket_->read(64 * 1024);
            if (!reader_->feed(chunk.constData(), chunk.size())) {
                fail(QStringLiteral("a frame the pupil's side does not take: %1")
                         .arg(QString::fromLatin1(reader_->fault())));
                return;
            }
            while (std::optional<net::Frame> f = reader_->next()) {
                handle(*f);
                if (!socket_)
                    return;
            }
        }
    }

    void handle(const net::Frame& f) {
        using net::Type;
        switch (f.type) {
        case Type::Welcome: {
            const auto welcome = net::decodeWelcome(f.payload);
            if (!welcome)
                return fail(QStringLiteral("a malformed Welcome"));
            resumed_ = welcome->resumed;
            stage_ = Stage::Welcomed;
            return;
        }
        case Type::Refused: {
            const auto refused = net::decodeRefused(f.payload);
            ++run_.refusals[refused ? static_cast<int>(refused->reason) : 0];
            return; // the server closes the connection; the pupil tries again
        }
        case Type::FilesDone:
            stage_ = Stage::FilesDone;
            return;
        case Type::Changes: {
            const auto changes = net::decodeChanges(f.payload);
            if (!changes)
                return fail(QStringLiteral("a malformed Changes"));
            for (const net::ControlChange& e : changes->controls)
                shown_[static_cast<size_t>(e.control)] = {e.visible, e.enabled};
            if (stage_ == Stage::FilesDone) {
                // The window is whole: the intro is taken as played and the pupil signs in.
                if (resumed_) {
                    stage_ = Stage::Ready;
                } else {
                    send(net::frame(Type::IntroDone) +
                         net::frame(Type::SignIn, net::encodeBytes(cp1251::fromUtf8("Ученик ") +
                                                                   std::to_string(number_))));
                    stage_ = Stage::SigningIn;
                }
                return;
            }
            if (isCountdownOnly(*changes)) {
                ++run_.countdownFrames;
                return;
            }
            if (awaiting_) {
                const double ms = static_cast<double>(run_.clock.nsecsElapsed() - sentAt_) / 1e6;
                run_.answerMs.push_back(ms);
                run_.answerMsByButton[static_cast<size_t>(awaitingButton_)].push_back(ms);
                ++run_.clicksAnswered;
                if (awaitingButton_ == 1)
                    ++forwardAnswered_;
                awaiting_ = false;
            }
            return;
        }
        case Type::SignedIn:
            stage_ = Stage::Ready;
            return;
        case Type::Ended:
            stage_ = Stage::Ended;
            close();
            // Deleted once its signal has returned.
            socket_.release()->deleteLater();
            return;
        case Type::Error: {
            ++run_.errors;
            if (run_.firstError.isEmpty())
                run_.firstError = computer_ + QStringLiteral(": ") +
                                  net::decodeText(f.payload).value_or(QString());
            return;
        }
        default:
            return; // pings and the files' pieces
        }
    }

    void fail(const QString& why) {
        if (run_.firstError.isEmpty())
            run_.firstError = computer_ + QStringLiteral(": ") + why;
        lost();
    }

    void lost() {
        if (!socket_ || stage_ == Stage::Ended)
            return;
        if (stage_ != Stage::Connecting)
            ++run_.connectsLost;
        if (awaiting_) {
            ++run_.clicksLost;
            awaiting_ = false;
        }
        close();
        socket_.release()->deleteLater();
        stage_ = Stage::Away;
        retry_.start(run_.options.retryMs + static_cast<int>(number_ % 16) * 31);
    }

    struct Shown {
        bool visible = false;
        bool enabled = false;
    };

    Run& run_;
    QString computer_;
    int number_;
    std::unique_ptr<QSslSocket> socket_;
    std::unique_ptr<net::FrameReader> reader_;
    QTimer retry_;
    Stage stage_ = Stage::Away;
    bool resumed_ = false;
    std::array<Shown, kControlCount> shown_{};
    bool awaiting_ = false;
    int awaitingButton_ = 0; // an index of Run::answerMsByButton
    qint64 sentAt_ = 0;
    int forwardSent_ = 0;
    int forwardAnswered_ = 0;
};

std::optional<Options> parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--host"))
            o.host = v;
        else if (a == QLatin1String("--port"))
            o.port = static_cast<quint16>(v.toUInt(&ok));
        else if (a == QLatin1String("--code"))
            o.code = v;
        else if (a == QLatin1String("--pupils"))
            o.pupils = v.toInt(&ok);
        else if (a == QLatin1String("--rate"))
            o.rate = v.toDouble(&ok);
        else if (a == QLatin1String("--duration"))
            o.duration = v.toDouble(&ok);
        else if (a == QLatin1String("--idle"))
            o.idleSeconds = v.toInt(&ok);
        else if (a == QLatin1String("--server-pid"))
            o.serverPid = v.toLongLong(&ok);
        else if (a == QLatin1String("--retry-ms"))
            o.retryMs = v.toInt(&ok);
        else if (a == QLatin1String("--connect-seconds"))
            o.connectSeconds = v.toInt(&ok);
        else if (a == QLatin1String("--no-delay"))
            o.noDelay = v == QLatin1String("1");
        else if (a == QLatin1String("--report"))
            o.report = v;
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    if (o.pupils < 1 || o.rate <= 0 || o.duration <= 0 || o.port == 0)
        return std::nullopt;
    return o;
}

// The same attempts without the network: the engine's handlers on the server's own attempt, in
// this process, on a class folder of the same test on the same disk. What the pupil waits for
// beyond this is what the network adds.
int local(const QString& classFolder, int attempts) {
    std::array<std::vector<double>, 3> byButton;
    QElapsedTimer clock;
    clock.start();
    auto timed = [&](size_t button, RemoteAttempt& a, Ctl c) {
        const qint64 t0 = clock.nsecsElapsed();
        const QString error = a.click(c);
        byButton[button].push_back(static_cast<double>(clock.nsecsElapsed() - t0) / 1e6);
        return error;
    };
    std::vector<double> openMs;
    for (int n = 1; n <= attempts; ++n) {
        RemoteAttempt a(classFolder, QStringLiteral("local%1").arg(n, 4, 10, QLatin1Char('0')));
        const qint64 t0 = clock.nsecsElapsed();
        const QString failure = a.open();
        openMs.push_back(static_cast<double>(clock.nsecsElapsed() - t0) / 1e6);
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "bench_lesson: %s\n", failure.toUtf8().constData());
            return 1;
        }
        a.begin();
        a.introDone();
        a.signIn(cp1251::fromUtf8("Ученик ") + std::to_string(n));
        QString error = timed(0, a, Ctl::Button4);
        auto usable = [&a](Ctl c) { return a.model()[c].visible && a.model()[c].enabled; };
        while (error.isEmpty() && usable(Ctl::Button1)) {
            if (usable(Ctl::RadioButton1))
                a.checked(layout::kRadioButtons[static_cast<size_t>(n % 4)], true);
            else
                for (Ctl c : {Ctl::CheckBox1, Ctl::CheckBox3})
                    a.checked(c, true);
            error = timed(1, a, Ctl::Button1);
        }
        if (error.isEmpty())
            error = timed(2, a, Ctl::Button3);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "bench_lesson: %s\n", error.toUtf8().constData());
            return 1;
        }
    }
    std::vector<double> all;
    for (const auto& times : byButton)
        all.insert(all.end(), times.begin(), times.end());
    std::sort(all.begin(), all.end());
    std::printf("local handlers: %zu clicks, median %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f "
                "ms\n",
                all.size(), percentile(all, 0.5), percentile(all, 0.9), percentile(all, 0.99),
                all.empty() ? 0 : all.back());
    printByButton(byButton);
    // The computer's folder made ready: the copy of the test and its pictures, the log, the lock.
    std::sort(openMs.begin(), openMs.end());
    std::printf("an attempt's open: median %.1f ms, max %.1f ms\n", percentile(openMs, 0.5),
                openMs.back());
    std::printf("RESULT local_median_ms=%.3f local_p99_ms=%.3f\n", percentile(all, 0.5),
                percentile(all, 0.99));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--local"))
        return local(args[2], args[3].toInt());
    const std::optional<Options> options = parse(QCoreApplication::arguments());
    if (!options) {
        std::fputs("usage: bench_lesson --port P [--host H] [--code CODE] [--pupils N] [--rate R]"
                   " [--duration S] [--idle S --server-pid PID] [--retry-ms MS]"
                   " [--connect-seconds S] [--report FILE]\n",
                   stderr);
        return 2;
    }
    // A socket a pupil: as many descriptors as the system lets this process have.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    Run run;
    run.options = *options;
    run.clock.start();
    std::vector<std::unique_ptr<Pupil>> pupils;
    for (int i = 1; i <= options->pupils; ++i)
        pupils.push_back(std::make_unique<Pupil>(run, i));
    for (auto& p : pupils)
        p->connectToServer();

    // Each pupil pings every kPingMs, a twentieth of them every tenth of that.
    constexpr int kPingSlices = 20;
    int pingSlice = 0;
    QTimer pings;
    pings.setInterval(net::kPingMs / kPingSlices);
    QObject::connect(&pings, &QTimer::timeout, [&] {
        for (size_t i = static_cast<size_t>(pingSlice); i < pupils.size(); i += kPingSlices)
            pupils[i]->ping();
        pingSlice = (pingSlice + 1) % kPingSlices;
    });
    pings.start();

    auto count = [&](auto predicate) {
        return static_cast<int>(std::count_if(pupils.begin(), pupils.end(),
                                              [&](const auto& p) { return predicate(*p); }));
    };
    // Runs the event loop until `done` or for `ms` at most.
    auto waitUntil = [&](auto done, qint64 ms) {
        QElapsedTimer waited;
        waited.start();
        QEventLoop loop;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (done() || waited.elapsed() >= ms)
                loop.quit();
        });
        look.start();
        loop.exec();
    };

    // Everyone connects at once and signs in.
    waitUntil([&] { return count([](const Pupil& p) { return p.ready(); }) == options->pupils; },
              qint64{options->connectSeconds} * 1000);
    const double signedInAfter = static_cast<double>(run.clock.elapsed()) / 1000;
    const int signedIn = count([](const Pupil& p) { return p.ready(); });
    std::printf("signed in: %d of %d pupils after %.1f s, this process %.0f %% of one core "
                "meanwhile (connections begun %d, lost on the way %d, refusals by reason:",
                signedIn, options->pupils, signedInAfter,
                cpuSecondsOfSelf() / std::max(signedInAfter, 1e-9) * 100, run.connects,
                run.connectsLost);
    for (const auto& [reason, n] : run.refusals)
        std::printf(" %d:%d", reason, n);
    std::printf(")\n");

    // Signed in and nobody clicks: what the server spends meanwhile.
    double idlePercent = -1;
    if (options->idleSeconds > 0) {
        const int framesBefore = run.countdownFrames;
        const double server0 = cpuSecondsOf(options->serverPid);
        const double self0 = cpuSecondsOfSelf();
        QElapsedTimer idle;
        idle.start();
        waitUntil([] { return false; }, qint64{options->idleSeconds} * 1000);
        const double seconds = static_cast<double>(idle.elapsed()) / 1000;
        const double server = cpuSecondsOf(options->serverPid) - server0;
        if (server0 >= 0)
            idlePercent = server / seconds * 100;
        std::printf("idle: server %.0f ms CPU in %.1f s = %.2f %% of one core; this process "
                    "%.2f %%; countdown frames received %d\n",
                    server * 1000, seconds, idlePercent,
                    (cpuSecondsOfSelf() - self0) / seconds * 100,
                    run.countdownFrames - framesBefore);
    }

    // The clicks, R a second in all: each tick sends the clicks due by then, each to the next
    // pupil round the class that is not waiting for an answer.
    run.answerMs.clear();
    for (auto& times : run.answerMsByButton)
        times.clear();
    run.clicksSent = run.clicksAnswered = run.clicksLost = 0;
    const int lostBefore = run.connectsLost;
    QElapsedTimer clicking;
    clicking.start();
    const double self0 = cpuSecondsOfSelf();
    const double server0 = cpuSecondsOf(options->serverPid);
    qint64 clickSlots = 0;
    qint64 skippedSlots = 0;
    size_t next = 0;
    auto ended = [&] {
        return count([](const Pupil& p) { return p.stage() == Pupil::Stage::Ended; });
    };
    QTimer clicker;
    clicker.setTimerType(Qt::PreciseTimer);
    clicker.setInterval(std::max(1, static_cast<int>(1000 / options->rate / 2)));
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        const auto due =
            static_cast<qint64>(static_cast<double>(clicking.nsecsElapsed()) / 1e9 * options->rate);
        for (; clickSlots < due; ++clickSlots) {
            bool sent = false;
            for (size_t tried = 0; tried < pupils.size() && !sent; ++tried) {
                Pupil& p = *pupils[next];
                next = (next + 1) % pupils.size();
                if (p.ready()) {
                    p.click();
                    sent = true;
                }
            }
            if (!sent)
                ++skippedSlots;
        }
    });
    clicker.start();
    waitUntil([&] { return ended() == options->pupils; },
              static_cast<qint64>(options->duration * 1000));
    clicker.stop();
    const double clickSeconds = static_cast<double>(clicking.elapsed()) / 1000;
    // The answers still on their way.
    waitUntil([&] { return count([](const Pupil& p) { return p.awaiting(); }) == 0; }, 10'000);
    const double selfCpu = cpuSecondsOfSelf() - self0;
    const double serverCpu = cpuSecondsOf(options->serverPid) - server0;

    std::vector<double> sorted = run.answerMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = percentile(sorted, 0.5);
    const double p90 = percentile(sorted, 0.9);
    const double p99 = percentile(sorted, 0.99);
    const double max = sorted.empty() ? 0 : sorted.back();
    const int finished = ended();
    std::printf("clicking: %.1f s, %d clicks sent (%.1f a second), %d answered, %d lost with "
                "their connection, %lld slots without a pupil free to click; connections lost "
                "%d\n",
                clickSeconds, run.clicksSent, run.clicksSent / std::max(clickSeconds, 1e-9),
                run.clicksAnswered, run.clicksLost, static_cast<long long>(skippedSlots),
                run.connectsLost - lostBefore);
    std::printf("click to answer: median %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", median,
                p90, p99, max);
    printByButton(run.answerMsByButton);
    std::printf("attempts ended with \"Выход\": %d of %d; error boxes %d%s%s\n", finished,
                options->pupils, run.errors,
                run.firstError.isEmpty() ? "" : ", first: ", run.firstError.toUtf8().constData());
    if (serverCpu >= 0 && server0 >= 0)
        std::printf("CPU while clicking: server %.1f %% of one core, this process %.1f %%\n",
                    serverCpu / clickSeconds * 100, selfCpu / clickSeconds * 100);
    std::printf("RESULT signed_in=%d pupils=%d sent=%d answered=%d median_ms=%.3f p90_ms=%.3f "
                "p99_ms=%.3f max_ms=%.3f finished=%d idle_cpu_pct=%.3f errors=%d\n",
                signedIn, options->pupils, run.clicksSent, run.clicksAnswered, median, p90, p99,
                max, finished, idlePercent, run.errors);

    if (!options->report.isEmpty()) {
        QFile report(options->report);
        if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        for (const auto& p : pupils)
            report.write(QStringLiteral("%1 %2 %3 %4\n")
                             .arg(p->computer())
                             .arg(p->forwardAnswered())
                             .arg(p->forwardSent())
                             .arg(p->stage() == Pupil::Stage::Ended ? 1 : 0)
                             .toUtf8());
    }
    for (auto& p : pupils)
        p->close();
    std::fflush(stdout);
    return 0;
}
