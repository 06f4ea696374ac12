#include "PreviewPane.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

PreviewPane::PreviewPane(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel(this);
    caption_->setWordWrap(true);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("previewPicture"));
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(picture_);
    scroll_->setWidgetResizable(false);
    layout->addWidget(caption_);
    layout->addWidget(scroll_, 1);
}

void PreviewPane::showShot(const PreviewShot& shot, int question) {
    image_ = shot.image;
    // One device pixel a window pixel: the question at the size the pupil sees it.
    QPixmap pixmap = QPixmap::fromImage(image_);
    pixmap.setDevicePixelRatio(image_.devicePixelRatio());
    picture_->setPixmap(pixmap);
    const QSize shown = image_.size() / image_.devicePixelRatio();
    picture_->resize(shown);
    // The column is never narrower or lower than the window it shows: the pupil's window is
    // seen whole, without scrolling, frame and all.
    const int frame = 2 * scroll_->frameWidth();
    scroll_->setMinimumSize(shown + QSize(frame, frame));
    QString text = tr("Так ученик увидит вопрос %1 (окно программы показывает номер %2).")
                       .arg(question + 1)
                       .arg(shot.shownNumber);
    if (!shot.error.isEmpty())
        text += QLatin1Char(' ') + tr("Программа сообщила: «%1».").arg(shot.error);
    caption_->setText(text);
}

void PreviewPane::clear(const QString& why) {
    image_ = QImage();
    picture_->clear();
    caption_->setText(why);
}
