#pragma once

#include "PreviewRenderer.h"

#include <QWidget>

class QLabel;
class QScrollArea;

// Shows a question drawn by the program's own window at its real size.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);

    void showShot(const PreviewShot& shot, int question);
    void clear(const QString& why);
    const QImage& image() const { return image_; }

private:
    QLabel* caption_ = nullptr;
    QLabel* picture_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QImage image_;
};
