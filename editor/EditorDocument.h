#pragma once

#include "TestModel.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <vector>

// Where in a question a value stands: what a finding points at and what the form selects.
struct Place {
    enum class Field { Question, Style, Text, Option, Left, Right, Answer };

    int question = -1; // index in the test; -1 for the file as a whole
    Field field = Field::Question;
    int index = 0; // the text row, option or pair, counting from 0

    bool operator==(const Place&) const = default;
};

// A key for a field of one question, the same for equal places.
int fieldKey(Place::Field field, int index);

// One question being edited, with the characters the teacher typed that code page 1251 cannot
// hold: the question keeps "?" in their place, and the note says which character it was.
struct EditedQuestion {
    Question question;
    QMap<int, QStringList> unencodable; // by fieldKey: every such character, described

    bool operator==(const EditedQuestion&) const = default;
};

// The test being edited. Every change goes through the undo stack; the document says which
// question changed or that the list itself did.
class EditorDocument : public QObject {
    Q_OBJECT
public:
    explicit EditorDocument(QObject* parent = nullptr);

    int count() const { return static_cast<int>(entries_.size()); }
    const EditedQuestion& entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    const Question& question(int i) const { return entry(i).question; }
    const std::vector<EditedQuestion>& entries() const { return entries_; }
    TestModel test() const;
    QUndoStack& undoStack() { return undo_; }
    bool isModified() const { return !undo_.isClean(); }
    // The test is the one read from or last saved to its file, whatever was done in between.
    bool isUnchanged() const;

    // Starts over on `test`, read from `bytes` when it came from a question file: those bytes
    // are written back as they were while the test is unchanged.
    void reset(const TestModel& test, const QByteArray& bytes = {});
    const QByteArray& originalBytes() const { return original_; }
    // The test was saved: its state now is the unchanged one.
    void markSaved(const QByteArray& bytes);

    // Edits of one question. Typing into one field merges into one undo step.
    void setText(int q, const QString& rows);
    void setField(int q, Place::Field field, int index, const QString& text);
    void setRight(int q, int option, bool right);
    void setStyle(int q, Style style);
    void replace(int q, const EditedQuestion& after, int mergeKey, const QString& what);

    // Edits of the list.
    void insert(int at, const EditedQuestion& entry, const QString& what);
    void remove(int q);
    void move(int from, int to);

    // A field as the form names it: "вариант 2", "текст вопроса".
    static QString fieldName(Place::Field field, int index);
    // The undo step of an edit of that field of question `q` (from 0): "правка поля «вариант
    // 2», вопрос 3".
    static QString fieldEditName(int q, Place::Field field, int index);

    // A new question of `style` with its empty fields, ready to fill in.
    static Question blank(Style style);

    // Used by the undo commands only.
    void putEntry(int q, const EditedQuestion& e);
    void insertEntry(int at, const EditedQuestion& e);
    void removeEntry(int q);
    void moveEntry(int from, int to);

signals:
    // The fields of question `q` changed; the list did not.
    void questionChanged(int q);
    // Questions were added, removed or moved; `current` is the one to select.
    void listChanged(int current);
    // Anything changed.
    void changed();

private:
    std::vector<EditedQuestion> entries_;
    QUndoStack undo_;
    QByteArray original_;
    std::vector<EditedQuestion> originalEntries_;
};
