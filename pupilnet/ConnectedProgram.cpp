/*
 * Takes the pupil's program through a networked lesson, from the command line to the exit code.
 * runConnected() reads the options and settles on a target: the given host, or whatever a search
 * of the network finds, with a choice when several computers answer. connectTo() makes the
 * LessonClient for it and asks for the code first or connects at once. From then on signals drive
 * the program: a refused code reopens the dialog, another refusal ends in an error box, and a
 * start-over replaces the process. The lambdas hold runConnected()'s locals by reference, so these
 * have to live until exec() returns.
 */
#include "ConnectedProgram.h"

#include "Discovery.h"
#include "ErrorBox.h"
#include "LabFolder.h"
#include "LessonClient.h"
#include "LogWriter.h"
#include "Look.h"
#include "MainWindow.h"
#include "Program.h"
#include "Protocol.h"
#include "ServerIdentity.h"
#include "ShutdownSignals.h"
#include "WindowPair.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// How long a search for the teacher's computer listens for answers, and how long it waits
// before it searches again when none came.
constexpr int kSearchMs = 1500;
constexpr int kSearchAgainMs = 3000;

QFont largerFont(const QWidget* widget, int points) {
    QFont font = widget->font();
    font.setPointSize(points);
    return font;
}

// The small dialog that asks for the lesson's code before the intro.
class CodeDialog : public QDialog {
public:
    CodeDialog() {
        setWindowTitle(QApplication::applicationDisplayName());
        setObjectName(QStringLiteral("codeDialog"));
        auto* prompt = new QLabel(QStringLiteral("Код урока (шесть цифр, его называет учитель):"));
        edit_ = new QLineEdit;
        edit_->setObjectName(QStringLiteral("code"));
        edit_->setMaxLength(6);
        // The validator lets through fewer than six digits because a half-typed code has to pass
        // it. The full length is required by the button instead: five digits leave it disabled,
        // the sixth enables it.
        edit_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,6}")), edit_));
        edit_->setFont(largerFont(edit_, 20));
        edit_->setAlignment(Qt::AlignCenter);
        message_ = new QLabel;
        message_->setObjectName(QStringLiteral("message"));
        message_->setWordWrap(true);
        message_->setStyleSheet(QStringLiteral("color: #a00000;"));
        message_->hide();
        ok_ = new QPushButton(QStringLiteral("Войти"));
        ok_->setObjectName(QStringLiteral("enter"));
        ok_->setDefault(true);
        ok_->setEnabled(false);
        connect(edit_, &QLineEdit::textChanged, this,
                [this](const QString& text) { ok_->setEnabled(text.size() == 6); });
        connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(prompt);
        layout->addWidget(edit_);
        layout->addWidget(message_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok_);
        layout->addLayout(buttons);
        setFixedWidth(360);
    }

    QString code() const { return edit_->text(); }

    // Asks (again), with the reason the last code was not taken.
    void ask(const QString& why) {
        message_->setText(why);
        message_->setVisible(!why.isEmpty());
        edit_->clear();
        // clear() emits textChanged only when there was text to remove, so the button's state is
        // set here without relying on that signal.
        ok_->setEnabled(false);
        adjustSize();
        move(look::centredOnScreen(this, sizeHint()));
        // open() returns at once. The code arrives later through accepted(), which runConnected()
        // connects a single time for all the times the dialog is shown.
        open();
        edit_->setFocus();
    }

    // Enter in the field presses "Войти" only with six digits; Escape does not close.
    void reject() override {}

private:
    QLineEdit* edit_;
    QLabel* message_;
    QPushButton* ok_;
};

// A notice in the middle of the screen while the program searches or waits.
class Notice : public QWidget {
public:
    Notice() {
        setWindowTitle(QApplication::applicationDisplayName());
        label_ = new QLabel(this);
        label_->setWordWrap(true);
        label_->setAlignment(Qt::AlignCenter);
        label_->setFont(largerFont(label_, 13));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(28, 24, 28, 24);
        layout->addWidget(label_);
        resize(480, 180);
    }
    void say(const QString& text) {
        label_->setText(text);
        move(look::centredOnScreen(this, size()));
        show();
    }

private:
    QLabel* label_;
};

// The list of teachers' computers when more than one answered.
class ServerChoice : public QDialog {
public:
    explicit ServerChoice(const QList<net::FoundServer>& servers)
        : servers_(servers) {
        setWindowTitle(QApplication::applicationDisplayName());
        auto* prompt = new QLabel(QStringLiteral("В сети несколько компьютеров учителя. "
                                                 "Выберите свой:"));
        list_ = new QListWidget;
        // Rows are added in the order of servers_, which is what lets chosen() turn a row number
        // back into a server. Sorting the list would break that.
        for (const net::FoundServer& s : servers)
            list_->addItem(QStringLiteral("%1  (%2)").arg(s.name, s.address.toString()));
        list_->setCurrentRow(0);
        auto* ok = new QPushButton(QStringLiteral("Подключиться"));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(prompt);
        layout->addWidget(list_);
        layout->addWidget(ok, 0, Qt::AlignRight);
        resize(420, 260);
    }
    // With no row selected currentRow() is -1, and the first server is taken. value() returns a
    // default-made FoundServer for an index outside the list.
    net::FoundServer chosen() const { return servers_.value(std::max(0, list_->currentRow())); }
    // Escape must not close the dialog: quitting on the last closed window is off, so the program
    // would run on with nothing on the screen.
    void reject() override {}

private:
    QList<net::FoundServer> servers_;
    QListWidget* list_;
};

// Starts the program again in its own process, the code already known: the teacher's
// computer began a new attempt for a window that was in the middle of one.
[[noreturn]] void startAgain(const QStringList& arguments, const QString& code) {
    QStringList again = arguments;
    // Started as "prog --connect" with the code 123456, the program becomes "prog --connect --code
    // 123456", and the new process connects without asking.
    if (!again.contains(QStringLiteral("--code")))
        again << QStringLiteral("--code") << code;
    // This vector owns the strings that argv points into, so it has to stay alive and unchanged
    // until execv() is called.
    std::vector<QByteArray> bytes;
    for (const QString& a : again)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    // execv() finds the end of the arguments by this null pointer. /proc/self/exe is Linux's link
    // to the running executable, so the restart depends on neither the working directory nor
    // argv[0].
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    // Reached only when execv() fails, since a successful call does not return. _Exit() ends the
    // process without running destructors or exit handlers.
    std::_Exit(1);
}

} // namespace

// Reads the raw argv, so it can be called before there is a QApplication. Ten is the length of
// "--connect=": "--connect=pc1" counts, "--connected" does not.
bool wantsConnect(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--connect") == 0 || std::strncmp(argv[i], "--connect=", 10) == 0)
            return true;
    return false;
}

// Goes through the arguments once, skipping the program's name at index 0. A repeated --computer,
// --code or --pin replaces the earlier value; an unknown argument, or an option left without its
// value at the end, goes to `ignored`. The values themselves are checked in runConnected().
ConnectOptions parseConnectOptions(const QStringList& arguments) {
    ConnectOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Accepts both "--code=123456" and "--code 123456". The second form moves `i` on, so the
        // loop does not take the value for an argument of its own.
        const auto value = [&](const QString& name) -> std::optional<QString> {
            if (a.startsWith(name + QLatin1Char('=')))
                return a.mid(name.size() + 1);
            if (a == name && i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        if (a == QStringLiteral("--connect")) {
            options.connect = true;
            // HOST is optional: the next argument, unless it is an option.
            if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QStringLiteral("--")))
                options.host = arguments[++i];
        } else if (a.startsWith(QStringLiteral("--connect="))) {
            options.connect = true;
            options.host = a.mid(10);
        } else if (const auto computer = value(QStringLiteral("--computer"))) {
            options.computerGiven = true;
            options.computer = *computer;
        } else if (const auto code = value(QStringLiteral("--code"))) {
            options.code = *code;
        } else if (const auto pin = value(QStringLiteral("--pin"))) {
            options.pin = *pin;
        } else {
            options.ignored << a;
        }
    }
    // HOST:PORT; an IPv6 address in brackets.
    static const QRegularExpression withPort(QStringLiteral("^\\[?([^\\]]*)\\]?:([0-9]{1,5})$"));
    // The pattern alone is not enough, as "fe80::1" matches it too; with two colons and no bracket
    // it is left whole. "pc1:4000" gives pc1 and 4000, "[::1]:4000" gives ::1 and 4000.
    if (const QRegularExpressionMatch m = withPort.match(options.host);
        m.hasMatch() &&
        (options.host.count(QLatin1Char(':')) == 1 || options.host.startsWith(QLatin1Char('[')))) {
        options.host = m.captured(1);
        options.port = static_cast<quint16>(m.captured(2).toUInt());
    }
    return options;
}

int runConnected(int& argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Мирабор"));
    // There are moments with no window open, such as between the code dialog and the lesson's
    // window, and they must not end exec(). fail() turns this back on so that closing the error
    // box ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    installFontSubstitutes();
    const QStringList arguments = QCoreApplication::arguments();
    ConnectOptions options = parseConnectOptions(arguments);
    for (const QString& argument : options.ignored)
        std::fprintf(stderr, "knowledge_check: argument ignored: %s\n",
                     argument.toLocal8Bit().constData());
    LogWriter noLog;
    ShutdownSignals shutdownSignals(noLog);

    const auto fail = [&](const QString& text) {
        std::fprintf(stderr, "knowledge_check: %s\n", text.toLocal8Bit().constData());
        QApplication::setQuitOnLastWindowClosed(true);
        showErrorBox(text);
    };
    LessonClient::Options clientOptions;
    // An empty "--computer=" still counts as given: it goes to nameProblem() as it is and is not
    // replaced by the machine's name.
    clientOptions.computer = options.computerGiven ? options.computer : LabFolder::machineName();
    if (const QString problem = LabFolder::nameProblem(clientOptions.computer);
        !problem.isEmpty()) {
        fail(problem);
        return QApplication::exec() == 0 ? 1 : 1;
    }
    if (options.pin) {
        // A pin that cannot be read ends the program, because going on without it would silently
        // drop a check that was asked for.
        clientOptions.pin = net::normalisedPin(*options.pin);
        if (!clientOptions.pin) {
            fail(QStringLiteral("Отпечаток сертификата в --pin должен состоять из 64 "
                                "шестнадцатеричных цифр"));
            return QApplication::exec() == 0 ? 1 : 1;
        }
    }
    // A malformed code is no error: it is cleared, and an empty code makes connectTo() open the
    // dialog.
    if (!options.code.isEmpty() &&
        !QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(options.code).hasMatch())
        options.code.clear();
    clientOptions.code = options.code;

    std::unique_ptr<LessonClient> client;
    CodeDialog codeDialog;
    Notice notice;
    net::DiscoveryFinder finder;
    std::unique_ptr<ServerChoice> choice;
    int exitCode = 0;

    const auto connectTo = [&](LessonClient::Target target) {
        notice.hide();
        // The client takes its own copy of clientOptions, so a code typed later has to be handed
        // to it with setCode().
        client = std::make_unique<LessonClient>(std::move(target), clientOptions);
        QObject::connect(client.get(), &LessonClient::codeRefused, &codeDialog,
                         [&](const QString& text) { codeDialog.ask(text); });
        QObject::connect(client.get(), &LessonClient::refused, &app, [&](const QString& text) {
            // The signal comes from inside one of the client's own methods, so the object may only
            // be deleted later, from the event loop. release() then keeps the unique_ptr from
            // deleting it a second time.
            exitCode = 1;
            client->deleteLater();
            client.release();
            fail(text);
        });
        QObject::connect(client.get(), &LessonClient::startOver, &app,
                         [&] { startAgain(arguments, clientOptions.code); });
        // Without a code the client is made but stays unconnected until the dialog's accepted
        // handler below starts it.
        if (clientOptions.code.isEmpty())
            codeDialog.ask(QString());
        else
            client->connectToServer();
    };
    QObject::connect(&codeDialog, &QDialog::accepted, &app, [&] {
        // Kept here as well as in the client, since startAgain() passes this copy to the new
        // process.
        clientOptions.code = codeDialog.code();
        if (client) {
            client->setCode(clientOptions.code);
            client->connectToServer();
        }
    });

    const quint16 port = options.port != 0 ? options.port : net::kDefaultPort;
    if (!options.host.isEmpty()) {
        // The third field is the name the certificate's fingerprint is looked up by: the host as
        // typed here, the computer's announced name after a search.
        connectTo({options.host, port, options.host});
    } else {
        QObject::connect(&finder, &net::DiscoveryFinder::finished, &app,
                         [&](const QList<net::FoundServer>& servers) {
                             if (servers.isEmpty()) {
                                 notice.say(QStringLiteral(
                                     "Компьютер учителя не найден в сети.\n\nПрограмма ищет "
                                     "снова. Если поиск не кончается, попросите учителя начать "
                                     "урок по сети."));
                                 // With 1500 ms of listening and a 3000 ms pause, a fruitless
                                 // round takes about 4.5 seconds. The rounds go on until a
                                 // computer answers.
                                 QTimer::singleShot(kSearchAgainMs, &finder,
                                                    [&] { finder.find(port, kSearchMs); });
                                 return;
                             }
                             if (servers.size() == 1) {
                                 const net::FoundServer& s = servers.constFirst();
                                 connectTo({s.address.toString(), s.port, s.name});
                                 return;
                             }
                             notice.hide();
                             // open() does not block, so the dialog has to outlive this handler
                             // and is owned by the variable outside it.
                             choice = std::make_unique<ServerChoice>(servers);
                             QObject::connect(choice.get(), &QDialog::accepted, &app, [&] {
                                 const net::FoundServer s = choice->chosen();
                                 connectTo({s.address.toString(), s.port, s.name});
                             });
                             choice->move(look::centredOnScreen(choice.get(), choice->size()));
                             choice->open();
                         });
        notice.say(QStringLiteral("Поиск компьютера учителя…"));
        finder.find(port, kSearchMs);
    }
    const int result = QApplication::exec();
    // Closing the error box makes exec() return 0, so the 1 noted for a refusal takes precedence.
    return exitCode != 0 ? exitCode : result;
}
