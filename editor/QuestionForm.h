#pragma once

#include "EditorDocument.h"

#include <QWidget>
#include <array>

class QAbstractButton;
class QKeyEvent;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

// The form of one question, laid out for its style. Every change the teacher makes goes to the
// document at once; the form follows the document when it changes otherwise (undo, redo).
class QuestionForm : public QWidget {
    Q_OBJECT
public:
    explicit QuestionForm(EditorDocument& doc, QWidget* parent = nullptr);

    // Shows question `q`; -1 shows nothing.
    void show(int q);
    int current() const { return q_; }
    // Gives the keyboard focus to the field at `place` and selects its text.
    void select(const Place& place);

    QComboBox* styleBox() const { return style_; }
    QPlainTextEdit* textEdit() const { return text_; }
    QLineEdit* optionEdit(Style style, int i) const;
    QCheckBox* severalRight(int i) const { return checks_[static_cast<size_t>(i)]; }
    QRadioButton* oneRight(int i) const { return radios_[static_cast<size_t>(i)]; }
    QLineEdit* leftEdit(int i) const { return left_[static_cast<size_t>(i)]; }
    QLineEdit* rightEdit(int i) const { return right_[static_cast<size_t>(i)]; }
    QLineEdit* answerEdit() const { return answer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The type and the text above, then a page of fields for each style, in style order.
    void build();
    void buildHead(QVBoxLayout* layout);
    QWidget* severalRightPage();
    QWidget* oneRightPage();
    QWidget* matchingPage();
    QWidget* typedAnswerPage();
    void setKeyboardOrder();
    void load();
    void markHiddenRows();
    QLineEdit* lineEdit(QWidget* parent, Place::Field field, int index);
    QLabel* markHint(QWidget* parent);
    // The option (from 0) whose text or mark `widget` is; -1 for another widget.
    int optionOf(const QObject* widget) const;
    // The "right" mark of option `i` in a question of `style`; none for the other styles.
    QAbstractButton* markOf(Style style, int i) const;
    // A key pressed on a mark: only Space sets it; a letter goes to the option's text.
    bool markKey(QAbstractButton* mark, QKeyEvent* key);

    EditorDocument& doc_;
    int q_ = -1;
    bool loading_ = false;
    QComboBox* style_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* hiddenRows_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::array<QLineEdit*, 4> severalText_{};
    std::array<QCheckBox*, 4> checks_{};
    std::array<QLineEdit*, 4> oneText_{};
    std::array<QRadioButton*, 4> radios_{};
    std::array<QLineEdit*, 4> left_{};
    std::array<QLineEdit*, 4> right_{};
    QLineEdit* answer_ = nullptr;
};
