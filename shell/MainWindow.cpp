#include "MainWindow.h"

#include "CaptionLabel.h"
#include "Colours.h"
#include "FormPaint.h"
#include "IoError.h"
#include "LogLines.h"
#include "Look.h"
#include "OneLineValidator.h"
#include "OptionButtons.h"
#include "PairSelection.h"
#include "PointerTracking.h"
#include "ShownCaption.h"
#include "SignInDialog.h"
#include "StepDriver.h"
#include "TimeLimit.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVideoWidget>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>

namespace {

constexpr const char* kStartPicture = "start.bmp";
constexpr const char* kThenPicture = "then.bmp";
constexpr const char* kIntroClip = "Venom.wmv";
constexpr int kHandOverTick = 45;
// How far short of its length a clip may end and still count as played to its end.
constexpr qint64 kClipEndSlackMs = 500;

Qt::CursorShape cursorShape(Cursor cursor) {
    switch (cursor) {
    case Cursor::Hand:
        return Qt::PointingHandCursor;
    case Cursor::Cross:
        return Qt::CrossCursor;
    case Cursor::No:
        return Qt::ForbiddenCursor;
    case Cursor::IBeam:
        return Qt::IBeamCursor;
    case Cursor::Default:
        break;
    }
    return Qt::ArrowCursor;
}

void applyCursor(QWidget* w, Cursor cursor) {
    // The default cursor shows the parent's. A cursor is set only when it differs: setting one
    // asks the window system for it again.
    if (cursor == Cursor::Default) {
        if (w->testAttribute(Qt::WA_SetCursor))
            w->unsetCursor();
    } else if (!w->testAttribute(Qt::WA_SetCursor) || w->cursor().shape() != cursorShape(cursor)) {
        w->setCursor(cursorShape(cursor));
    }
}

bool isWindowed(Kind kind) {
    return kind != Kind::Label && kind != Kind::Image;
}

// Loads a picture file as the window system does: a file it cannot open gives the file-open
// error naming the full path and the reason, anything but a bitmap the invalid-bitmap error.
QPixmap loadBitmap(const char* name) {
    QFile file(QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\". %2")
                .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()),
                     file.errorString())
                .toStdString());
    const QImage image = QImage::fromData(file.readAll(), "BMP");
    if (image.isNull())
        throw std::runtime_error("Bitmap image is not valid");
    return QPixmap::fromImage(image);
}

} // namespace

MainWindow::MainWindow()
    : model_()
    , session_(model_, log_, random_)
    , gate_([this] { afterEvent(); }) {
    gate_.setBoxParent(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QString::fromUtf8(layout::kWindowCaption));
    setFont(look::fontFor(layout::kWindowFont));
    setAutoFillBackground(true);
    look::setColour(this, QPalette::Window, colours::window());
    resize(layout::kBuildWidth, layout::kHeight);

    buildControls();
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

void MainWindow::buildControls() {
    for (const ControlRow& s : layout::controls()) {
        QWidget* parent = s.inPanel ? widgets_[index(Ctl::Panel1)] : this;
        QWidget* w = nullptr;
        switch (s.kind) {
        case Kind::Label: {
            auto* label = new CaptionLabel(parent);
            label->setTransparent(s.transparent);
            label->setRightJustified(s.rightJustified);
            if (s.font.colour != Colour::None)
                label->setTextColour(colours::of(s.font.colour));
            w = label;
            break;
        }
        case Kind::Panel: {
            auto* panel = new QFrame(parent);
            panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
            panel->setLineWidth(1);
            panel->setAutoFillBackground(true);
            w = panel;
            break;
        }
        case Kind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setRange(0, 100);
            bar->setValue(50);
            bar->setTextVisible(false);
            bar->setFocusPolicy(Qt::TabFocus);
            w = bar;
            break;
        }
        case Kind::CheckBox:
            w = new OptionCheckBox(parent);
            break;
        case Kind::RadioButton:
            w = new OptionRadioButton(parent);
            break;
        case Kind::PushButton: {
            auto* button = new QPushButton(parent);
            button->setAutoDefault(false);
            w = button;
            break;
        }
        case Kind::Edit: {
            auto* edit = new QLineEdit(parent);
            edit->setValidator(new OneLineValidator(true, edit));
            edit->setMaxLength(std::numeric_limits<int>::max()); // no length limit
            w = edit;
            break;
        }
        case Kind::OleContainer:
            w = new QWidget(parent);
            w->setAutoFillBackground(true);
            break;
        case Kind::Image:
        case Kind::MediaPlayer:
            w = new QWidget(parent);
            break;
        case Kind::Timer:
            continue;
        }
        w->setObjectName(QString::fromUtf8(s.name));
        w->setGeometry(s.left, s.top, s.width, s.height);
        if (s.font.family) {
            w->setFont(look::fontFor(s.font));
            // Push buttons show their captions in the system's button-text colour.
            if (s.kind != Kind::Label && s.kind != Kind::PushButton)
                look::setColour(w, s.kind == Kind::Edit ? QPalette::Text : QPalette::WindowText,
                                colours::of(s.font.colour));
        }
        if (s.background != Colour::None)
            look::setColour(w, QPalette::Window, colours::of(s.background));
        widgets_[index(s.id)] = w;
    }
    // Windowed controls lie in front of every label and image, in creation order.
    for (const ControlRow& s : layout::controls())
        if (widgets_[index(s.id)] && isWindowed(s.kind))
            widgets_[index(s.id)]->raise();
    // Keyboard focus order.
    std::map<int, QWidget*> byTab;
    for (const ControlRow& s : layout::controls())
        if (s.tabOrder >= 0)
            byTab[s.tabOrder] = widgets_[index(s.id)];
    QWidget* previous = nullptr;
    for (const auto& [order, w] : byTab) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void MainWindow::connectHandlers() {
    auto button = [this](Ctl c) { return static_cast<QPushButton*>(control(c)); };
    connect(button(Ctl::Button4), &QPushButton::clicked, this,
            [this] { gate_.run([this] { Button4Click(session_); }); });
    connect(button(Ctl::Button1), &QPushButton::clicked, this,
            [this] { gate_.run([this] { Button1Click(session_); }); });
    connect(button(Ctl::Button2), &QPushButton::clicked, this,
            [this] { gate_.run([this] { Button2Click(session_); }); });
    connect(button(Ctl::Button3), &QPushButton::clicked, this,
            [this] { gate_.run([this] { Button3Click(); }); });
    connect(&timer(Ctl::Timer1), &QTimer::timeout, this,
            [this] { gate_.run([this] { Timer1Timer(session_); }); });
    connect(&timer(Ctl::Timer2), &QTimer::timeout, this,
            [this] { gate_.run([this] { Timer2Timer(); }); });

    // What the pupil changes goes into the model at once.
    for (Ctl c : layout::kCheckBoxes)
        connect(static_cast<QCheckBox*>(control(c)), &QCheckBox::toggled, this,
                [this, c](bool on) { model_.recordChecked(c, on); });
    for (Ctl c : layout::kRadioButtons)
        connect(static_cast<QRadioButton*>(control(c)), &QRadioButton::toggled, this,
                [this, c](bool on) { model_.recordChecked(c, on); });
    connect(static_cast<QLineEdit*>(control(Ctl::ed_text)), &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.recordText(Ctl::ed_text, cp1251::encode(text)); });
}

TextSize MainWindow::textSize(Ctl control, const Bytes& caption) const {
    const auto* label = static_cast<const CaptionLabel*>(widgets_[index(control)]);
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
            apply(static_cast<Ctl>(i));
    if (changes.progress)
        applyProgress();
    if (changes.window)
        applyWindow();
    if (changes.focus)
        control(*changes.focus)->setFocus();
}

void MainWindow::apply(Ctl c) {
    QWidget* w = control(c);
    if (w == nullptr)
        return;
    const ControlState& state = model_[c];
    switch (layout::row(c).kind) {
    case Kind::Label:
        static_cast<CaptionLabel*>(w)->setText(shownCaption(state.caption));
        w->setGeometry(state.left, state.top, state.width, state.height);
        break;
    case Kind::CheckBox: {
        auto* box = static_cast<QCheckBox*>(w);
        box->setText(shownCaption(state.caption));
        box->setChecked(state.checked);
        break;
    }
    case Kind::RadioButton: {
        auto* radio = static_cast<QRadioButton*>(w);
        radio->setText(shownCaption(state.caption));
        if (radio->isChecked() != state.checked) {
            // A radio button of a group cannot be unchecked while it is exclusive.
            radio->setAutoExclusive(false);
            radio->setChecked(state.checked);
            radio->setAutoExclusive(true);
        }
        break;
    }
    case Kind::PushButton:
        static_cast<QPushButton*>(w)->setText(shownCaption(state.caption));
        break;
    case Kind::Edit: {
        auto* edit = static_cast<QLineEdit*>(w);
        const QString text = cp1251::decode(state.caption);
        if (edit->text() != text)
            edit->setText(text);
        break;
    }
    default:
        break;
    }
    if (w->isEnabled() != state.enabled)
        w->setEnabled(state.enabled);
    applyCursor(w, state.cursor);
    if (w->isHidden() == state.visible)
        w->setVisible(state.visible);
}

void MainWindow::applyProgress() {
    auto* bar = static_cast<QProgressBar*>(control(Ctl::ProgressBar1));
    // A range of 0 to 0 would show a busy bar; an empty budget shows an empty bar instead.
    const int max = std::max(model_.progressMax(), 0);
    bar->setRange(0, std::max(max, 1));
    bar->setValue(std::clamp(model_.progressPosition(), 0, max));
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
    auto label = [this](Ctl c) { return static_cast<CaptionLabel*>(control(c)); };
    for (Ctl c : layout::kLeftItems)
        connect(label(c), &CaptionLabel::clicked, this,
                [this, c] { gate_.run([this, c] { leftItemClick(session_.state, model_, c); }); });
    for (Ctl c : layout::kRightItems)
        connect(label(c), &CaptionLabel::clicked, this,
                [this, c] { gate_.run([this, c] { rightItemClick(session_.state, model_, c); }); });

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
            connect(label(s.id), &CaptionLabel::mouseMoved, this, [this, c = s.id](QPoint p) {
                gate_.run(
                    [this, c, p] { controlMouseMove(session_.state, model_, c, p.x(), p.y()); });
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
    if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const auto found = std::find(widgets_.begin(), widgets_.end(), w);
        if (found != widgets_.end() && w->isEnabled()) {
            const Ctl c = static_cast<Ctl>(found - widgets_.begin());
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

void MainWindow::FormCreate() {
    start_picture = loadBitmap(kStartPicture);
    start_picture.setMask(start_picture.createMaskFromColor(Qt::black));
    then_picture = loadBitmap(kThenPicture);
    // Qt composes every repaint off-screen, so double buffering needs no switch here.
    random_.seedFromClock();
    model_.setWidth(layout::kIntroWidth);
    if (QFileInfo::exists(QString::fromUtf8(kIntroClip))) {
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
        player_->setSource(QUrl::fromLocalFile(QFileInfo(kIntroClip).absoluteFilePath()));
        player_->play();
    } else {
        model_.setWidth(layout::kWorkWidth);
        model_.hide(Ctl::OleContainer1);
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
                           .arg(QString::fromUtf8(kIntroClip),
                                QString::number(played / 1000.0, 'f', 1),
                                QString::number(length / 1000.0, 'f', 1)));
            });
}

void MainWindow::Timer2Timer() {
    ++intro_ticks;
    if (intro_ticks != kHandOverTick)
        return;
    model_.setWidth(layout::kWorkWidth);
    model_.setEnabled(Ctl::Button4, true);
    model_.hide(Ctl::OleContainer1);
    model_.setShown(false);
    if (form2_)
        form2_->showModal();
}

void MainWindow::signIn(const Bytes& name) {
    student_name = name;
    model_.setShown(true);
    log_.open_log(files::kResultsLog);
    log_.log_line(loglines::nameLine(student_name));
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
