/*
 * A question list whose drop handler works out the target row and emits moveRequested instead of
 * moving any item, ignoring drops from other widgets or without a current row.
 */
#include "QuestionList.h"

#include <QDropEvent>

QuestionList::QuestionList(QWidget* parent)
    : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
}

void QuestionList::dropEvent(QDropEvent* event) {
    const int from = currentRow();
    if (event->source() != this || from < 0) {
        event->ignore();
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    int to = at.isValid() ? at.row() : count() - 1;
    if (at.isValid() && dropIndicatorPosition() == QAbstractItemView::BelowItem)
        ++to;
    // Taking the question out first shifts the places below it up by one.
    if (to > from && !(at.isValid() && dropIndicatorPosition() == QAbstractItemView::OnItem))
        --to;
    to = std::clamp(to, 0, count() - 1);
    // With IgnoreAction the finished drag doesn't count as a move, so the view doesn't remove the
    // dragged row by itself.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (to != from)
        emit moveRequested(from, to);
}
