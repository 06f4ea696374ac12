#include "MainWindow.h"

#include "CaptionLabel.h"
#include "Colours.h"
#include "FormPaint.h"
#include "IoError.h"
#include "LogLines.h"
#include "Look.h"
#include "PairSelection.h"
#include "PointerTracking.h"
#include "RemoteSide.h"
#include "ShownCaption.h"
#include "SignInDialog.h"
#include "StepDriver.h"
#include "TimeLimit.h"
#include "WindowSteps.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVideoWidget>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kHandOverTick = 45;
// How far short of its length a clip may end and still count as played to its end.
constexpr qint64 kClipEndSlackMs = 500;

// A bitmap's bytes as a picture; anything but a bitmap gives the invalid-bitmap error.
QPixmap bitmapFrom(const QByteArray& bytes) {
    const QImage image = QImage::fromData(bytes, "BMP");
    if (image.isNull())
        throw std::runtime_error("Bitmap image is not valid");
    return QPixmap::fromImage(image);
}

// Loads a picture file as the window system does: a file it cannot open gives the file-open
// error naming the full path and the reason.
QPixmap loadBitmap(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\". %2")
                .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()),
                     file.errorString())
                .toStdString());
    return bitmapFrom(file.readAll());
}

} // namespace

MainWindow::MainWindow(const QString& folder)
    : model_()
    , folder_(folder)
    , session_(QFile::encodeName(folder).toStdString(), model_, log_, random_)
    , gate_([this] { afterEvent(); }) {
    gate_.setBoxParent(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QString::fromUtf8(layout::kWindowCaption));
    setFont(look::fontFor(layout::kWindowFont));
    setAutoFillBackground(true);
    look::setColour(this, QPalette::Window, colours::window());
    resize(layout::kBuildWidth, layout::kHeight);

    widgets_.build(this);
    connectHandlers();
    connectMatchingBoard();
    // Labels size themselves to their captions in the fonts this machine really has.
    model_.setMeasure(this);
    for (const ControlRow& s : layout::controls())
        if (s.kind == Kind::Label)
            model_.setCaption(s.id, model_[s.id].caption);
    model_.touchAll();
    sync();
    scheduledPlan_ = paintPlan();

    for (size_t i = 0; i < timers_.size(); ++i) {
        const ControlRow& s = layout::row(static_cast<Ctl>(index(Ctl::Timer1) + i));
        timers_[i].setObjectName(QString::fromUtf8(s.name));
        timers_[i].setInterval(s.interval);
    }
    timer(Ctl::Timer1).start();
    timer(Ctl::Timer2).start();
    timer(Ctl::inval).setSingleShot(true);
}

void MainWindow::create() {
    gate_.run([this] { FormCreate(); });
}

MainWindow::~MainWindow() = default;

QTimer& MainWindow::timer(Ctl c) {
    return timers_[index(c) - index(Ctl::Timer1)];
}

void MainWindow::connectHandlers() {
    for (Ctl c : {Ctl::Button4, Ctl::Button1, Ctl::Button2, Ctl::Button3})
        route(widgets_.as<QPushButton>(c), &QPushButton::clicked, [this, c] { clicked(c); });
    route(&timer(Ctl::Timer1), &QTimer::timeout, [this] {
        if (remote_ == nullptr)
            Timer1Timer(session_);
    });
    route(&timer(Ctl::Timer2), &QTimer::timeout, [this] { Timer2Timer(); });

    // What the pupil changes goes into the model at once (and to the teacher's computer).
    auto recordChecked = [this](Ctl c, bool on) {
        model_.recordChecked(c, on);
        if (remote_ != nullptr)
            remote_->checked(c, on);
    };
    for (Ctl c : layout::kCheckBoxes)
        connect(widgets_.as<QCheckBox>(c), &QCheckBox::toggled, this,
                [recordChecked, c](bool on) { recordChecked(c, on); });
    for (Ctl c : layout::kRadioButtons)
        connect(widgets_.as<QRadioButton>(c), &QRadioButton::toggled, this,
                [recordChecked, c](bool on) { recordChecked(c, on); });
    connect(widgets_.as<QLineEdit>(Ctl::ed_text), &QLineEdit::textChanged, this,
            [this](const QString& text) {
                const Bytes typed = cp1251::encode(text);
                model_.recordText(Ctl::ed_text, typed);
                if (remote_ != nullptr)
                    remote_->typed(typed);
            });
}

void MainWindow::clicked(Ctl c) {
    if (remote_ != nullptr) {
        remote_->click(c);
        return;
    }
    switch (c) {
    case Ctl::Button4:
        Button4Click(session_);
        break;
    case Ctl::Button1:
        Button1Click(session_);
        break;
    case Ctl::Button2:
        Button2Click(session_);
        break;
    case Ctl::Button3:
        Button3Click();
        break;
    default:
        itemClick(session_.state, model_, c);
    }
}

TextSize MainWindow::textSize(Ctl control, const Bytes& caption) const {
    const auto* label = checkedCast<const CaptionLabel>(widgets_[control]);
    const QSize size = label->textSize(shownCaption(caption));
    return {size.width(), size.height()};
}

void MainWindow::showCentred() {
    model_.setShown(true);
    sync();
}

void MainWindow::sync() {
    const WindowModel::Changes changes = model_.takeChanges();
    for (size_t i = 0; i < kControlCount; ++i)
        if (changes.controls.test(i))
            widgets_.apply(static_cast<Ctl>(i), model_[static_cast<Ctl>(i)]);
    if (changes.progress)
        widgets_.applyProgress(model_.progressMax(), model_.progressPosition());
    if (changes.window)
        applyWindow();
    if (changes.focus)
        control(*changes.focus)->setFocus();
}

void MainWindow::applyWindow() {
    resize(model_.width(), layout::kHeight);
    if (!model_.shown()) {
        hide();
        return;
    }
    if (!placed_) {
        // Centred when first shown only; later width changes keep the left and top edges.
        placed_ = true;
        move(look::centredOnScreen(this, QSize(model_.width(), layout::kHeight)));
    }
    show();
}

void MainWindow::connectMatchingBoard() {
    for (Ctl c : layout::kLeftItems)
        route(widgets_.as<CaptionLabel>(c), &CaptionLabel::clicked, [this, c] { clicked(c); });
    for (Ctl c : layout::kRightItems)
        route(widgets_.as<CaptionLabel>(c), &CaptionLabel::clicked, [this, c] { clicked(c); });

    // Pointer moves: the window and the controls that report them record the pointer; a move
    // over any other control stops there, as it would not reach the window either.
    setMouseTracking(true);
    for (const ControlRow& s : layout::controls()) {
        QWidget* w = control(s.id);
        if (w == nullptr)
            continue;
        if (!reportsPointerMoves(s.id)) {
            w->setMouseTracking(false);
            w->setAttribute(Qt::WA_NoMousePropagation);
            continue;
        }
        w->setMouseTracking(true);
        if (s.kind == Kind::Label) {
            // An enabled label takes the move; a disabled one passes it to the window.
            connect(widgets_.as<CaptionLabel>(s.id), &CaptionLabel::mouseMoved, this,
                    [this, c = s.id](QPoint p) {
                        gate_.run([this, c, p] {
                            controlMouseMove(session_.state, model_, c, p.x(), p.y());
                        });
                    });
        } else {
            w->setAttribute(Qt::WA_NoMousePropagation);
            w->installEventFilter(this);
        }
    }
    connect(&timer(Ctl::inval), &QTimer::timeout, this, [this] {
        update(pendingArea_);
        pendingArea_ = QRegion();
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const std::optional<Ctl> found = widgets_.find(watched);
        if (found && widgets_[*found]->isEnabled()) {
            const Ctl c = *found;
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            gate_.run([this, c, p] { controlMouseMove(session_.state, model_, c, p.x(), p.y()); });
        }
    }
    // The control goes on with the move as usual (a held button follows the pointer).
    return QWidget::eventFilter(watched, event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    gate_.run([this, p] { FormMouseMove(session_.state, p.x(), p.y()); });
}

PaintPlan MainWindow::paintPlan() const {
    return planPaint(session_.state, model_[Ctl::Image1].visible);
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    FormPaint(painter, paintPlan(), start_picture);
}

void MainWindow::afterEvent() {
    invalTimer();
    sync();
}

void MainWindow::invalTimer() {
    // The screen must show what a full repaint would draw now: the parts that would come out
    // differently are repainted once the frame's time is up.
    const PaintPlan plan = paintPlan();
    if (plan != scheduledPlan_) {
        pendingArea_ += changedArea(scheduledPlan_, plan, rect());
        scheduledPlan_ = plan;
        if (!timer(Ctl::inval).isActive())
            timer(Ctl::inval).start();
    }
    refreshItemCursors(session_.state, model_);
}

QString MainWindow::inFolder(const char* name) const {
    return folder_.filePath(QString::fromLatin1(name));
}

void MainWindow::FormCreate() {
    // The start picture stays loaded when the second one fails, as the handler stops there.
    setStartPicture(loadBitmap(inFolder(files::kStartPicture)));
    then_picture = loadBitmap(inFolder(files::kThenPicture));
    const QString clip = inFolder(files::kIntroClip);
    createWith(QFileInfo::exists(clip) ? clip : QString(), nullptr);
}

void MainWindow::FormCreateFrom(const QByteArray& startPicture, const QByteArray& thenPicture,
                                QIODevice* clip) {
    setStartPicture(bitmapFrom(startPicture));
    then_picture = bitmapFrom(thenPicture);
    createWith(QString(), clip);
}

void MainWindow::setStartPicture(QPixmap picture) {
    start_picture = std::move(picture);
    start_picture.setMask(start_picture.createMaskFromColor(Qt::black));
}

void MainWindow::createWith(const QString& clipFile, QIODevice* clipDevice) {
    // Qt composes every repaint off-screen, so double buffering needs no switch here.
    random_.seedFromClock();
    const bool clip = !clipFile.isEmpty() || clipDevice != nullptr;
    windowsteps::introBegins(model_, clip);
    if (clip) {
        player_ = std::make_unique<QMediaPlayer>();
        audio_ = new QAudioOutput(player_.get());
        player_->setAudioOutput(audio_);
        video_ = new QVideoWidget(control(Ctl::OleContainer1));
        // The visible part of the surface: it reaches 8 pixels above the window.
        video_->setGeometry(0, 8, layout::kIntroWidth, layout::kHeight);
        video_->setAutoFillBackground(true);
        player_->setVideoOutput(video_);
        video_->show();
        watchClip();
        if (clipDevice != nullptr)
            player_->setSourceDevice(clipDevice, QUrl(QString::fromLatin1(files::kIntroClip)));
        else
            player_->setSource(QUrl::fromLocalFile(QFileInfo(clipFile).absoluteFilePath()));
        player_->play();
    }
}

void MainWindow::watchClip() {
    // One box for a clip: a player that fails may also end the media.
    auto reported = std::make_shared<bool>(false);
    auto report = [this, reported](const QString& text) {
        if (*reported)
            return;
        *reported = true;
        gate_.report(text);
        afterEvent();
    };
    connect(player_.get(), &QMediaPlayer::errorOccurred, this,
            [this, report](QMediaPlayer::Error, const QString& text) {
                report(text.isEmpty() ? player_->errorString() : text);
            });
    // A clip whose data breaks off midway is no error to the player: it ends there, well
    // before its length.
    connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this, report](QMediaPlayer::MediaStatus status) {
                const qint64 played = player_->position();
                const qint64 length = player_->duration();
                if (status != QMediaPlayer::EndOfMedia || length <= 0 ||
                    played + kClipEndSlackMs >= length)
                    return;
                report(QStringLiteral("The clip \"%1\" broke off after %2 of its %3 seconds")
                           .arg(QString::fromUtf8(files::kIntroClip),
                                QString::number(played / 1000.0, 'f', 1),
                                QString::number(length / 1000.0, 'f', 1)));
            });
}

void MainWindow::Timer2Timer() {
    ++intro_ticks;
    if (intro_ticks != kHandOverTick)
        return;
    windowsteps::introHandsOver(model_);
    if (remote_ != nullptr)
        remote_->introDone();
    if (form2_)
        form2_->showModal();
}

void MainWindow::skipIntro() {
    intro_ticks = kHandOverTick - 1;
    gate_.run([this] { Timer2Timer(); });
}

void MainWindow::endIntroQuietly() {
    // Past the hand-over tick: the ticks that follow do nothing.
    intro_ticks = kHandOverTick;
}

void MainWindow::signIn(const Bytes& name) {
    student_name = name;
    if (remote_ != nullptr) {
        remote_->signIn(name);
        return;
    }
    windowsteps::signedIn(model_);
    log_.open_log(session_.path(files::kResultsLog));
    log_.log_line(loglines::nameLine(student_name));
    log_.endOfEntry();
}

void MainWindow::Button3Click() {
    session_.question_reader.close();
    log_.close_log();
    close();
}

void MainWindow::closeLogOnExit() {
    if (!log_.isOpen())
        return;
    try {
        log_.close_log();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", files::kResultsLog, e.what());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    closeLogOnExit();
    event->accept();
    // Not quit(): that asks every window to close, and a sign-in dialog still up refuses.
    QCoreApplication::exit(0);
}
