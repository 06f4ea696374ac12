/*
 * Holds the questions being edited as a list and makes every user edit undoable. An edit copies
 * the entry, changes the copy and pushes a command holding the states or positions needed to go
 * both ways; the push itself runs the command's redo, which calls putEntry, insertEntry,
 * removeEntry or moveEntry to change the list. Those emit the detailed signal, and the undo
 * stack's index change then emits the general one. Text is stored encoded, with the characters
 * that did not fit noted beside it under the field's key.
 */
#include "EditorDocument.h"

#include "QuestionRules.h"

#include <QUndoCommand>
#include <utility>

// The index must stay below 16 for keys to be distinct: a field of value 2 gives 32 to 47, and an
// index of 16 would land on the next field's first key.
int fieldKey(Place::Field field, int index) {
    return static_cast<int>(field) * 16 + index;
}

namespace {

// Commands that merge: one id for all, the key of the field decides.
constexpr int kFieldEditId = 1;

class ReplaceCommand : public QUndoCommand {
public:
    ReplaceCommand(EditorDocument& doc, int q, EditedQuestion before, EditedQuestion after,
                   int mergeKey, const QString& what)
        : QUndoCommand(what)
        , doc_(doc)
        , q_(q)
        , before_(std::move(before))
        , after_(std::move(after))
        , key_(mergeKey) {}

    // Whole entries are swapped, so the notes of missing characters go back and forth together
    // with the text.
    void undo() override { doc_.putEntry(q_, before_); }
    void redo() override { doc_.putEntry(q_, after_); }
    // An id of -1 tells the undo stack never to merge, so edits pushed with a negative key each
    // stay a step of their own.
    int id() const override { return key_ < 0 ? -1 : kFieldEditId; }
    // The stack offers only a command of the same id, which makes the cast valid. The older
    // command keeps its before_ and takes the newer after_: typing "a", "ab", "abc" in one field
    // becomes a single step that undoes to the text before "a".
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const ReplaceCommand*>(other);
        if (next->q_ != q_ || next->key_ != key_)
            return false;
        after_ = next->after_;
        return true;
    }

private:
    EditorDocument& doc_;
    int q_;
    EditedQuestion before_;
    EditedQuestion after_;
    int key_;
};

class InsertCommand : public QUndoCommand {
public:
    InsertCommand(EditorDocument& doc, int at, EditedQuestion entry, const QString& what)
        : QUndoCommand(what)
        , doc_(doc)
        , at_(at)
        , entry_(std::move(entry)) {}
    void undo() override { doc_.removeEntry(at_); }
    void redo() override { doc_.insertEntry(at_, entry_); }

private:
    EditorDocument& doc_;
    int at_;
    EditedQuestion entry_;
};

class RemoveCommand : public QUndoCommand {
public:
    RemoveCommand(EditorDocument& doc, int at, EditedQuestion entry, const QString& what)
        : QUndoCommand(what)
        , doc_(doc)
        , at_(at)
        , entry_(std::move(entry)) {}
    void undo() override { doc_.insertEntry(at_, entry_); }
    void redo() override { doc_.removeEntry(at_); }

private:
    EditorDocument& doc_;
    int at_;
    EditedQuestion entry_;
};

class MoveCommand : public QUndoCommand {
public:
    MoveCommand(EditorDocument& doc, int from, int to, const QString& what)
        : QUndoCommand(what)
        , doc_(doc)
        , from_(from)
        , to_(to) {}
    // Swapping the positions is an exact inverse because the target counts in the list after the
    // removal: moving 1 to 3 turns A B C D into A C D B, and moving 3 to 1 restores it.
    void undo() override { doc_.moveEntry(to_, from_); }
    void redo() override { doc_.moveEntry(from_, to_); }

private:
    EditorDocument& doc_;
    int from_;
    int to_;
};

// The characters of a field that code page 1251 cannot hold, each named once, for the check;
// a field without any has no entry.
void noteMissing(const QStringList& missing, EditedQuestion& e, int key) {
    if (missing.isEmpty())
        e.unencodable.remove(key);
    else
        e.unencodable.insert(key, missing);
}

Bytes encodeNoting(const QString& text, EditedQuestion& e, int key) {
    Bytes encoded;
    noteMissing(rules::missingCharacters(text, encoded), e, key);
    return encoded;
}

} // namespace

EditorDocument::EditorDocument(QObject* parent)
    : QObject(parent) {
    connect(&undo_, &QUndoStack::indexChanged, this, &EditorDocument::changed);
}

TestModel EditorDocument::test() const {
    TestModel t;
    t.questions.reserve(entries_.size());
    for (const EditedQuestion& e : entries_)
        t.questions.push_back(e.question);
    return t;
}

void EditorDocument::reset(const TestModel& test, const QByteArray& bytes) {
    // The old commands hold positions in the old list, so they must go before it is replaced.
    // Clearing may already emit changed with the old entries in place; the emit at the end reports
    // the new ones.
    undo_.clear();
    entries_.clear();
    for (const Question& q : test.questions)
        entries_.push_back({q, {}});
    original_ = bytes;
    originalEntries_ = entries_;
    undo_.setClean();
    emit listChanged(entries_.empty() ? -1 : 0);
    emit changed();
}

// Compares contents, not the undo position: a letter typed and then deleted by hand counts as
// unchanged.
bool EditorDocument::isUnchanged() const {
    return entries_ == originalEntries_;
}

void EditorDocument::markSaved(const QByteArray& bytes) {
    original_ = bytes;
    originalEntries_ = entries_;
    // Marking the stack clean does not move its index, so changed is emitted by hand. The undo
    // steps stay, and later typing does not merge into a step from before the save.
    undo_.setClean();
    emit changed();
}

Question EditorDocument::blank(Style style) {
    Question q;
    q.style = style;
    q.text = {Bytes()};
    return q;
}

QString EditorDocument::fieldName(Place::Field field, int index) {
    const int n = index + 1;
    switch (field) {
    case Place::Field::Text:
        return tr("текст вопроса");
    case Place::Field::Option:
        return tr("вариант %1").arg(n);
    case Place::Field::Left:
        return tr("левый пункт %1").arg(n);
    case Place::Field::Right:
        return tr("пара пункта %1").arg(n);
    case Place::Field::Answer:
        return tr("верный ответ");
    case Place::Field::Question:
    case Place::Field::Style:
        break;
    }
    return tr("тип вопроса");
}

QString EditorDocument::fieldEditName(int q, Place::Field field, int index) {
    return tr("правка поля «%1», вопрос %2").arg(fieldName(field, index)).arg(q + 1);
}

void EditorDocument::setText(int q, const QString& rows) {
    EditedQuestion after = entry(q);
    after.question.text.clear();
    const int key = fieldKey(Place::Field::Text, 0);
    // Every row's characters are named, each once, in the order of the rows.
    QStringList missing;
    // Splitting an empty string would give one empty row; an empty field is stored as no rows
    // instead.
    if (!rows.isEmpty())
        for (const QString& row : rows.split(QLatin1Char('\n'))) {
            Bytes encoded;
            // The call also fills encoded, so it has to run before the row is moved into the
            // question.
            for (const QString& c : rules::missingCharacters(row, encoded))
                if (!missing.contains(c))
                    missing << c;
            after.question.text.push_back(std::move(encoded));
        }
    noteMissing(missing, after, key);
    replace(q, after, key, fieldEditName(q, Place::Field::Text, 0));
}

// The index must name an existing option or pair, as it is not checked here.
void EditorDocument::setField(int q, Place::Field field, int index, const QString& text) {
    EditedQuestion after = entry(q);
    const int key = fieldKey(field, index);
    const Bytes bytes = encodeNoting(text, after, key);
    const auto i = static_cast<size_t>(index);
    switch (field) {
    case Place::Field::Option:
        after.question.options[i].text = bytes;
        break;
    case Place::Field::Left:
        after.question.pairs[i].left = bytes;
        break;
    case Place::Field::Right:
        after.question.pairs[i].right = bytes;
        break;
    case Place::Field::Answer:
        after.question.answer = bytes;
        break;
    default:
        // Only the local copy has been touched so far, so leaving here changes nothing in the
        // document.
        return;
    }
    replace(q, after, key, fieldEditName(q, field, index));
}

void EditorDocument::setRight(int q, int option, bool right) {
    EditedQuestion after = entry(q);
    auto& options = after.question.options;
    // A radio-button question has one right option: choosing one clears the others.
    if (after.question.style == Style::OneRight && right)
        for (Option& o : options)
            o.right = false;
    options[static_cast<size_t>(option)].right = right;
    replace(q, after, -1, tr("отметка верного ответа, вопрос %1").arg(q + 1));
}

// Options, pairs and answer are left in the question whatever the new style, so switching back
// finds them again.
void EditorDocument::setStyle(int q, Style style) {
    EditedQuestion after = entry(q);
    if (after.question.style == style)
        return;
    after.question.style = style;
    if (style == Style::OneRight) {
        // Keep one right option at most: the last one marked, as the program takes it.
        bool seen = false;
        // Walking from the end, marks on options 1 and 3 leave only option 3 marked.
        for (auto it = after.question.options.rbegin(); it != after.question.options.rend(); ++it) {
            if (it->right && seen)
                it->right = false;
            seen = seen || it->right;
        }
    }
    replace(q, after, -1, tr("смена типа вопроса, вопрос %1").arg(q + 1));
}

void EditorDocument::replace(int q, const EditedQuestion& after, int mergeKey,
                             const QString& what) {
    // Pushing an edit that changes nothing would add an empty step and discard the steps waiting
    // for redo.
    if (entry(q) == after)
        return;
    undo_.push(new ReplaceCommand(*this, q, entry(q), after, mergeKey, what));
}

void EditorDocument::insert(int at, const EditedQuestion& e, const QString& what) {
    undo_.push(new InsertCommand(*this, at, e, what));
}

void EditorDocument::remove(int q) {
    undo_.push(new RemoveCommand(*this, q, entry(q), tr("удаление вопроса %1").arg(q + 1)));
}

void EditorDocument::move(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return;
    undo_.push(new MoveCommand(*this, from, to, tr("перемещение вопроса %1").arg(from + 1)));
}

// This and the next three are the commands' way into the list. A direct call would leave no undo
// step and could make positions held by earlier commands wrong.
void EditorDocument::putEntry(int q, const EditedQuestion& e) {
    entries_[static_cast<size_t>(q)] = e;
    emit questionChanged(q);
}

void EditorDocument::insertEntry(int at, const EditedQuestion& e) {
    entries_.insert(entries_.begin() + at, e);
    emit listChanged(at);
}

void EditorDocument::removeEntry(int q) {
    entries_.erase(entries_.begin() + q);
    // Points at the entry that took the removed one's place, or the new last one: removing index 2
    // of three gives 1, and removing the sole question gives -1, as reset does for an empty list.
    emit listChanged(std::min(q, count() - 1));
}

void EditorDocument::moveEntry(int from, int to) {
    EditedQuestion e = std::move(entries_[static_cast<size_t>(from)]);
    entries_.erase(entries_.begin() + from);
    entries_.insert(entries_.begin() + to, std::move(e));
    emit listChanged(to);
}
