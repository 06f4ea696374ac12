/*
 * Edits one question of an EditorDocument through a page for each question type. The document is
 * the only store: each user edit goes straight to it, and its questionChanged signal brings the
 * form back through load(), which fills the widgets from the document. The loading_ flag keeps
 * that filling from being written back as an edit. show() chooses the question, with -1 for none,
 * and select() moves the keyboard to the place a finding names. An event filter on the edit boxes
 * and marks handles undo, arrow keys and Ctrl+Enter.
 */
#include "QuestionForm.h"

#include "Cp1251.h"
#include "OneLineValidator.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// Rows of question text the window shows; the rest are read and dropped.
constexpr int kShownRows = 8;

QString decoded(const Bytes& b) {
    return cp1251::decode(b);
}

// Sets the text of an edit box unless it already holds it, so the cursor stays put while the
// teacher types.
void follow(QLineEdit* edit, const Bytes& bytes) {
    // The comparison is made in the file's encoding, the form in which the document holds the
    // field.
    if (cp1251::encode(edit->text()) != bytes)
        edit->setText(decoded(bytes));
}

// Styles count from 1, while the rows of the type box and the pages count from 0: style 3,
// matching, is row 2 and page 2. The type box adds the 1 back when the user picks a row.
int pageOf(Style style) {
    return static_cast<int>(style) - 1;
}

} // namespace

QuestionForm::QuestionForm(EditorDocument& doc, QWidget* parent)
    : QWidget(parent)
    , doc_(doc) {
    build();
    // Changes to other questions are ignored, as they do not alter what is on screen. Changes made
    // elsewhere to this question, and the form's own edits, both come back through here.
    connect(&doc_, &EditorDocument::questionChanged, this, [this](int q) {
        if (q == q_)
            load();
    });
    show(-1);
}

// Makes an edit box tied to one field of whichever question is current: field and index are fixed
// here, while q_ is read at each keystroke. The same boxes therefore serve every question.
QLineEdit* QuestionForm::lineEdit(QWidget* parent, Place::Field field, int index) {
    auto* edit = new QLineEdit(parent);
    // One line each: a pasted line break would split the field in the file.
    edit->setValidator(new OneLineValidator(field == Place::Field::Answer, edit));
    edit->installEventFilter(this);
    // textEdited is sent for the user's typing but not for setText(), so filling the box from the
    // document does not come back as an edit.
    connect(edit, &QLineEdit::textEdited, this, [this, field, index](const QString& text) {
        if (!loading_ && q_ >= 0)
            doc_.setField(q_, field, index, text);
    });
    return edit;
}

void QuestionForm::build() {
    auto* layout = new QVBoxLayout(this);
    buildHead(layout);
    pages_ = new QStackedWidget(this);
    // The pages must be added in the order of the style numbers, because load() picks one by
    // pageOf().
    pages_->addWidget(severalRightPage());
    pages_->addWidget(oneRightPage());
    pages_->addWidget(matchingPage());
    pages_->addWidget(typedAnswerPage());
    layout->addWidget(pages_, 1);
    // Comes last because it links widgets that the head and all four pages must have created
    // already.
    setKeyboardOrder();
}

void QuestionForm::buildHead(QVBoxLayout* layout) {
    auto* head = new QFormLayout;
    style_ = new QComboBox(this);
    style_->addItems({tr("1 — несколько верных ответов (флажки)"),
                      tr("2 — один верный ответ (переключатели)"), tr("3 — соединение пар"),
                      tr("4 — ответ вводится с клавиатуры")});
    // activated is sent only when the user picks a row, not when load() sets the index.
    connect(style_, &QComboBox::activated, this, [this](int i) {
        if (!loading_ && q_ >= 0)
            doc_.setStyle(q_, static_cast<Style>(i + 1));
    });
    // The longest type's name need not set the form's width: the form fits a narrow window.
    style_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    style_->setMinimumContentsLength(20);
    head->addRow(tr("&Тип вопроса:"), style_);
    layout->addLayout(head);

    auto* textLabel = new QLabel(tr("Т&екст вопроса (каждая строка — строка на экране):"), this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("questionText"));
    text_->setTabChangesFocus(true);
    text_->setUndoRedoEnabled(false); // the document keeps the undo history
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->installEventFilter(this);
    textLabel->setBuddy(text_);
    textLabel->setWordWrap(true);
    hiddenRows_ = new QLabel(tr("Строки после восьмой (серые) ученик не увидит."), this);
    hiddenRows_->setStyleSheet(QStringLiteral("color: #a00000"));
    // textChanged is also sent when load() sets the text, so here the loading_ test is what keeps
    // a mere display from becoming an edit. The grey rows are marked again in both cases.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        markHiddenRows();
        if (!loading_ && q_ >= 0)
            doc_.setText(q_, text_->toPlainText());
    });
    layout->addWidget(textLabel);
    layout->addWidget(text_, 1);
    layout->addWidget(hiddenRows_);
}

QWidget* QuestionForm::severalRightPage() {
    // Four options, each with its own "right" box.
    auto* page = new QWidget(pages_);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(tr("Варианты ответа:"), page), 0, 0, 1, 2);
    for (int i = 0; i < 4; ++i) {
        const auto si = static_cast<size_t>(i);
        severalText_[si] = lineEdit(page, Place::Field::Option, i);
        severalText_[si]->setObjectName(QStringLiteral("several%1").arg(i + 1));
        checks_[si] = new QCheckBox(tr("верный"), page);
        checks_[si]->installEventFilter(this);
        // toggled is sent for setChecked() too, so without the loading_ test showing another
        // question would write its marks back to the document.
        connect(checks_[si], &QCheckBox::toggled, this, [this, i](bool on) {
            if (!loading_ && q_ >= 0)
                doc_.setRight(q_, i, on);
        });
        grid->addWidget(new QLabel(QString::number(i + 1), page), i + 1, 0);
        grid->addWidget(severalText_[si], i + 1, 1);
        grid->addWidget(checks_[si], i + 1, 2);
    }
    grid->addWidget(markHint(page), 5, 0, 1, 3);
    // The empty last row takes the spare height, which keeps the option rows together at the top.
    grid->setRowStretch(6, 1);
    return page;
}

// These boxes edit the same Option fields as those of severalRightPage(). load() fills both pages,
// so they hold the same texts whichever is shown.
QWidget* QuestionForm::oneRightPage() {
    // Four options, one of them right.
    auto* page = new QWidget(pages_);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(tr("Варианты ответа (верный — один):"), page), 0, 0, 1, 2);
    for (int i = 0; i < 4; ++i) {
        const auto si = static_cast<size_t>(i);
        oneText_[si] = lineEdit(page, Place::Field::Option, i);
        oneText_[si]->setObjectName(QStringLiteral("one%1").arg(i + 1));
        radios_[si] = new QRadioButton(tr("верный"), page);
        radios_[si]->installEventFilter(this);
        // The document keeps one option right; the buttons only show it. Buttons that Qt made
        // exclusive would leave all but the checked one out of the Tab order.
        radios_[si]->setAutoExclusive(false);
        // With exclusivity off, a click on the checked button unchecks it on screen although the
        // document still has that option right. The load() at the end sets the button from the
        // document again, even if setRight() changed nothing.
        connect(radios_[si], &QRadioButton::clicked, this, [this, i] {
            if (loading_ || q_ < 0)
                return;
            doc_.setRight(q_, i, true);
            load(); // a click on the right one leaves it as it was
        });
        grid->addWidget(new QLabel(QString::number(i + 1), page), i + 1, 0);
        grid->addWidget(oneText_[si], i + 1, 1);
        grid->addWidget(radios_[si], i + 1, 2);
    }
    grid->addWidget(markHint(page), 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    return page;
}

QWidget* QuestionForm::matchingPage() {
    // The left items beside their partners.
    auto* page = new QWidget(pages_);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(tr("Левый пункт"), page), 0, 1);
    grid->addWidget(new QLabel(tr("его пара"), page), 0, 3);
    for (int i = 0; i < 4; ++i) {
        const auto si = static_cast<size_t>(i);
        left_[si] = lineEdit(page, Place::Field::Left, i);
        left_[si]->setObjectName(QStringLiteral("left%1").arg(i + 1));
        right_[si] = lineEdit(page, Place::Field::Right, i);
        right_[si]->setObjectName(QStringLiteral("right%1").arg(i + 1));
        grid->addWidget(new QLabel(QString::number(i + 1), page), i + 1, 0);
        grid->addWidget(left_[si], i + 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("—"), page), i + 1, 2);
        grid->addWidget(right_[si], i + 1, 3);
    }
    auto* shuffled = new QLabel(tr("Ученик видит левые пункты в перемешанном порядке."), page);
    shuffled->setWordWrap(true);
    grid->addWidget(shuffled, 5, 0, 1, 4);
    grid->setRowStretch(6, 1);
    return page;
}

QWidget* QuestionForm::typedAnswerPage() {
    // The answer, in capitals as the answer box makes every typed letter.
    auto* page = new QWidget(pages_);
    auto* box = new QVBoxLayout(page);
    auto* label = new QLabel(tr("&Верный ответ (заглавными буквами, как его введёт поле "
                                "ответа):"),
                             page);
    label->setWordWrap(true);
    answer_ = lineEdit(page, Place::Field::Answer, 0);
    answer_->setObjectName(QStringLiteral("answer"));
    label->setBuddy(answer_);
    box->addWidget(label);
    box->addWidget(answer_);
    box->addStretch(1);
    return page;
}

// Each call below links one neighbouring pair, so the list forms a single chain from the type box
// to the answer. A new input widget has to be put in the list at its reading position.
void QuestionForm::setKeyboardOrder() {
    // The keyboard goes through the form in reading order: the type, the text, then each
    // option and its mark (each item and its partner; the answer). The pages not shown are
    // passed over.
    QList<QWidget*> order{style_, text_};
    for (size_t i = 0; i < 4; ++i)
        order << severalText_[i] << checks_[i];
    for (size_t i = 0; i < 4; ++i)
        order << oneText_[i] << radios_[i];
    for (size_t i = 0; i < 4; ++i)
        order << left_[i] << right_[i];
    order << answer_;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QLabel* QuestionForm::markHint(QWidget* parent) {
    auto* hint = new QLabel(tr("Отметить верный: Пробел на «верный» или Ctrl+Enter в тексте "
                               "варианта."),
                            parent);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #505050"));
    return hint;
}

// Finds the option, 0 to 3, that an edit box or a mark belongs to, on either option page. The
// result is -1 for other widgets, such as the matching and answer boxes, and that keeps Ctrl+Enter
// from acting there.
int QuestionForm::optionOf(const QObject* widget) const {
    for (size_t i = 0; i < 4; ++i)
        if (widget == severalText_[i] || widget == checks_[i] || widget == oneText_[i] ||
            widget == radios_[i])
            return static_cast<int>(i);
    return -1;
}

// Matching and typed answers have no marks and give nullptr.
QAbstractButton* QuestionForm::markOf(Style style, int i) const {
    const auto si = static_cast<size_t>(i);
    if (style == Style::SeveralRight)
        return checks_[si];
    if (style == Style::OneRight)
        return radios_[si];
    return nullptr;
}

// Returns true when the key is used up here and false when the button should handle it itself.
// Called by eventFilter() for key presses on a mark.
bool QuestionForm::markKey(QAbstractButton* mark, QKeyEvent* key) {
    const int i = optionOf(mark);
    if (i < 0 || q_ < 0)
        return false;
    // Both option pages have a box for option i, so the style decides which of the two gets the
    // keyboard.
    const Style style = doc_.question(q_).style;
    QLineEdit* text = optionEdit(style, i);
    switch (key->key()) {
    case Qt::Key_Space:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false; // Space sets the mark; Tab goes on in the form's order
    case Qt::Key_Left:
        text->setFocus(Qt::TabFocusReason);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // To the mark above or below, without setting it, as in a table.
        const int next = i + (key->key() == Qt::Key_Up ? -1 : 1);
        // On the first option, Up gives -1 and the keyboard stays where it is. The key is still
        // used up, because the button's own arrow handling would otherwise move the focus.
        if (next >= 0 && next < 4)
            markOf(style, next)->setFocus(Qt::TabFocusReason);
        return true;
    }
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true; // would move the mark to another option
    default:
        break;
    }
    // A letter typed while the mark has the keyboard belongs to the option's text.
    if (!key->text().isEmpty() && key->text().at(0).isPrint() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        text->setFocus(Qt::TabFocusReason);
        // Focus gained with the Tab reason selects the whole text of a line edit, and the typed
        // letter would then replace it. Dropping the selection and going to the end makes the
        // letter continue the text.
        text->deselect();
        text->end(false);
        // The event passes through eventFilter() again, now with the edit box as the watched
        // object, so it does not return to markKey().
        QCoreApplication::sendEvent(text, key);
        return true;
    }
    return false;
}

QLineEdit* QuestionForm::optionEdit(Style style, int i) const {
    return style == Style::SeveralRight ? severalText_[static_cast<size_t>(i)]
                                        : oneText_[static_cast<size_t>(i)];
}

// A negative index means no question: the form is disabled and load() takes its early way out.
void QuestionForm::show(int q) {
    q_ = q;
    setEnabled(q_ >= 0);
    load();
}

void QuestionForm::load() {
    // Must be false again on every way out of this method; left true, it would stop the user's
    // edits from reaching the document.
    loading_ = true;
    if (q_ < 0 || q_ >= doc_.count()) {
        text_->clear();
        for (QLineEdit* e : severalText_)
            e->clear();
        loading_ = false;
        return;
    }
    const Question& q = doc_.question(q_);
    style_->setCurrentIndex(pageOf(q.style));
    pages_->setCurrentIndex(pageOf(q.style));

    QStringList rows;
    for (const Bytes& row : q.text)
        rows << decoded(row);
    const QString text = rows.join(QLatin1Char('\n'));
    // An equal text is left alone, since setPlainText() would put the cursor back at the start
    // after every keystroke that returns through questionChanged. Both sides are encoded, so the
    // comparison is between the bytes that the file can hold.
    if (cp1251::encode(text_->toPlainText()) != cp1251::encode(text))
        text_->setPlainText(text);
    for (size_t i = 0; i < 4; ++i) {
        follow(severalText_[i], q.options[i].text);
        follow(oneText_[i], q.options[i].text);
        checks_[i]->setChecked(q.options[i].right);
        follow(left_[i], q.pairs[i].left);
        follow(right_[i], q.pairs[i].right);
    }
    // The right radio button is the last option marked, as the program takes it.
    int right = -1;
    // With options 1 and 3 marked, the search starts at i = 3, stops at i = 2 and checks only the
    // third button. With none marked, `right` stays -1 and all four buttons are cleared.
    for (int i = 3; i >= 0 && right < 0; --i)
        if (q.options[static_cast<size_t>(i)].right)
            right = i;
    for (int i = 0; i < 4; ++i)
        radios_[static_cast<size_t>(i)]->setChecked(i == right);
    follow(answer_, q.answer);
    markHiddenRows();
    loading_ = false;
}

// Greys the rows by extra selections, which are only painted over the text. The document's
// contents stay the same, so no textChanged follows and the handler that calls this does not run
// again.
void QuestionForm::markHiddenRows() {
    QList<QTextEdit::ExtraSelection> grey;
    const QTextDocument* d = text_->document();
    // Blocks count from 0, so number 8 is the ninth row. With eight rows or fewer the block is
    // invalid and the loop does not run, which also removes earlier grey.
    for (QTextBlock b = d->findBlockByNumber(kShownRows); b.isValid(); b = b.next()) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(b);
        s.format.setBackground(QColor(0xdd, 0xdd, 0xdd));
        s.format.setForeground(QColor(0x80, 0x80, 0x80));
        // Extends the grey to the right edge of the box, so that short and empty rows are seen as
        // well.
        s.format.setProperty(QTextFormat::FullWidthSelection, true);
        grey << s;
    }
    text_->setExtraSelections(grey);
    hiddenRows_->setVisible(d->blockCount() > kShownRows);
}

// A place in another question is ignored, so the caller has to show() that question first.
void QuestionForm::select(const Place& place) {
    if (place.question != q_ || q_ < 0)
        return;
    const Style style = doc_.question(q_).style;
    QWidget* target = nullptr;
    // Kept within 0 to 3 because it indexes the arrays of four widgets; an index of -1 leads to
    // the first box.
    const auto i = static_cast<size_t>(std::clamp(place.index, 0, 3));
    switch (place.field) {
    case Place::Field::Question:
    case Place::Field::Style:
        target = style_;
        break;
    case Place::Field::Text: {
        QTextCursor c(text_->document()->findBlockByNumber(place.index));
        // Wrapping is off, so the line under the cursor is the whole row of the question.
        c.select(QTextCursor::LineUnderCursor);
        text_->setTextCursor(c);
        target = text_;
        break;
    }
    case Place::Field::Option:
        target = optionEdit(style, static_cast<int>(i));
        break;
    case Place::Field::Left:
        target = left_[i];
        break;
    case Place::Field::Right:
        target = right_[i];
        break;
    case Place::Field::Answer:
        target = answer_;
        break;
    }
    // The found text is selected, ready to be typed over. The question text is no QLineEdit and
    // keeps the one row selected above.
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        edit->selectAll();
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

bool QuestionForm::eventFilter(QObject* watched, QEvent* event) {
    // Undo and redo belong to the whole test, not to one edit box.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // An edit box accepts this event to claim the key for its own undo. Stopped here, the
        // event does not reach the box, and the key is left to the window's shortcuts.
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))
            return true;
    }
    if (event->type() == QEvent::KeyPress && q_ >= 0) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Marks are handled before the option lookup because optionOf() knows them too; from here
        // on a match is an option's edit box.
        if (auto* mark = qobject_cast<QAbstractButton*>(watched))
            return markKey(mark, key);
        // Ctrl+Enter in an option's text sets its mark (turns it over, for several right).
        const int i = optionOf(watched);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (i >= 0 && enter && (key->modifiers() & Qt::ControlModifier)) {
            // click() goes through the same signals as the mouse: a check box turns over, while a
            // radio button makes its option the right one.
            if (QAbstractButton* mark = markOf(doc_.question(q_).style, i))
                mark->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
