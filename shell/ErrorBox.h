#pragma once

#include <QString>

class QWidget;

// The standard error box: error icon, the application's title, a full stop added when the
// text lacks one. It is shown without a nested event loop, so every timer keeps ticking, and
// in front of `parent`.
void showErrorBox(const QString& text, QWidget* parent = nullptr);
