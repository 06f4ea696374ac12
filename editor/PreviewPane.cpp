/*
 * Shows one image of the pupil's window with a caption above it. PreviewPane passes each image to
 * PreviewPicture, which keeps the original and derives a scaled copy from it. That copy is remade
 * when the image or the widget's size changes, so painting only has to draw it. The fitting rule
 * sits in pictureRect(), which scaling and painting share, and an empty image leaves nothing to
 * draw.
 */
#include "PreviewPane.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

PreviewPicture::PreviewPicture(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("previewPicture"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The layout asks heightForWidth() only when the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize PreviewPicture::realSize() const {
    if (image_.isNull())
        return {};
    return (QSizeF(image_.size()) / image_.devicePixelRatio()).toSize();
}

QSize PreviewPicture::sizeHint() const {
    return image_.isNull() ? QSize(320, 240) : realSize();
}

QSize PreviewPicture::minimumSizeHint() const {
    // Small enough for the editor to fit a screen of 1024 by 768; the picture shrinks with it.
    return {160, 120};
}

// An 800 by 600 image in a column 400 wide asks for 300. At 1000 wide the ratio gives 750, but the
// cap holds it at 600. Without an image, -1 means no preferred height.
int PreviewPicture::heightForWidth(int width) const {
    const QSize real = realSize();
    if (real.isEmpty())
        return -1;
    return std::min(real.height(), int(std::ceil(double(width) * real.height() / real.width())));
}

QRect PreviewPicture::pictureRect() const {
    const QSize real = realSize();
    if (real.isEmpty())
        return {};
    // Never larger than the window it shows; smaller, as one picture, where there is no room.
    const QSize fitted = real.scaled(size().boundedTo(real), Qt::KeepAspectRatio);
    return {QPoint(0, 0), fitted};
}

// sizeHint() and heightForWidth() depend on the image, so the layout must be told to ask again,
// besides the repaint.
void PreviewPicture::setImage(const QImage& image) {
    image_ = image;
    rescale();
    updateGeometry();
    update();
}

void PreviewPicture::rescale() {
    const QRect shown = pictureRect();
    if (shown.isEmpty()) {
        scaled_ = QImage();
        return;
    }
    // At real size the image is used as it is, so its pixels are not smoothed.
    if (shown.size() == realSize()) {
        scaled_ = image_;
        return;
    }
    // At the screen's density: on a 2x screen the scaled picture keeps twice the pixels.
    const qreal ratio = devicePixelRatioF();
    scaled_ = image_.scaled((QSizeF(shown.size()) * ratio).toSize(), Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
    // Without this, a copy of 800 by 600 pixels made for a 400 by 300 area on a 2x screen would be
    // drawn twice too large.
    scaled_.setDevicePixelRatio(ratio);
}

void PreviewPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rescale();
}

void PreviewPicture::paintEvent(QPaintEvent*) {
    if (scaled_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(pictureRect().topLeft(), scaled_);
}

PreviewPane::PreviewPane(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel(this);
    caption_->setWordWrap(true);
    picture_ = new PreviewPicture(this);
    layout->addWidget(caption_);
    layout->addWidget(picture_, 1);
}

void PreviewPane::showShot(const PreviewShot& shot, int question) {
    image_ = shot.image;
    picture_->setImage(image_);
    QString text = tr("Так ученик увидит вопрос %1 (окно программы показывает номер %2).")
                       .arg(question + 1)
                       .arg(shot.shownNumber);
    if (!shot.error.isEmpty())
        text += QLatin1Char(' ') + tr("Программа сообщила: «%1».").arg(shot.error);
    caption_->setText(text);
}

void PreviewPane::clear(const QString& why) {
    image_ = QImage();
    picture_->setImage(image_);
    caption_->setText(why);
}
