#pragma once

#include "PreviewRenderer.h"

#include <QWidget>

class QLabel;

// The picture of the pupil's window: at its real size where the column is wide enough, else
// scaled down as one picture to fit, never cut and never scrolled. The scaled copy is made at
// the screen's own pixel density, so it stays sharp on a screen with 2x scaling.
class PreviewPicture : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // The picture as the window shows it, at the scale it is drawn at.
    QImage shown() const { return scaled_; }
    // Where the picture is drawn, in this widget.
    QRect pictureRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The image's size in window pixels.
    QSize realSize() const;
    void rescale();

    QImage image_;
    QImage scaled_;
};

// Shows a question drawn by the program's own window, with a caption.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);

    void showShot(const PreviewShot& shot, int question);
    void clear(const QString& why);
    // The picture as the program drew it, at its real size.
    const QImage& image() const { return image_; }
    PreviewPicture* picture() const { return picture_; }

private:
    QLabel* caption_ = nullptr;
    PreviewPicture* picture_ = nullptr;
    QImage image_;
};
