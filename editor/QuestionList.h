#pragma once

#include <QListWidget>

// The list of the test's questions. Dragging a question to another place asks the document to
// move it; the list itself changes only when the document says so.
class QuestionList : public QListWidget {
    Q_OBJECT
public:
    explicit QuestionList(QWidget* parent = nullptr);

signals:
    void moveRequested(int from, int to);

protected:
    void dropEvent(QDropEvent* event) override;
};
