#pragma once

#include <QStringList>
#include <vector>

// One question of each style; the line numbers of the comments count from 1.
inline const std::vector<const char*> kFourQuestions{
    "STYLE 1",
    "#",
    "QWST:",
    "Какие из чисел чётные?",
    "END.",
    "GOTHIC:", // 1-6
    "+",
    "2",
    "-",
    "3",
    "+",
    "8",
    "",
    "9",
    "END.", // 7-15
    "STYLE 2",
    "#",
    "QWST:",
    "Какой город",
    "является столицей России?", // 16-20
    "END.",
    "GOTHIC:",
    "-",
    "Казань",
    "+",
    "Москва",
    "-",
    "Самара",
    "-", // 21-29
    "Омск",
    "END.", // 30-31
    "STYLE 3",
    "#",
    "QWST:",
    "Соедините страну и её столицу",
    "END.", // 32-36
    "GOTHIC:",
    "Франция",
    "Италия",
    "Испания",
    "Германия", // 37-41
    "Париж",
    "Рим",
    "Мадрид",
    "Берлин",
    "END.", // 42-46
    "STYLE 4",
    "#",
    "QWST:",
    "Как называется столица Японии?",
    "END.", // 47-51
    "GOTHIC:",
    "ТОКИО",
    "END.", // 52-54
    "EXIT", // 55
};

// The example test as text lines.
inline QStringList exampleTestLines() {
    QStringList lines;
    for (const char* line : kFourQuestions)
        lines << QString::fromUtf8(line);
    return lines;
}

// The example test with another expected answer for its typed-answer question.
inline std::vector<const char*> withTypedAnswer(const char* answer) {
    std::vector<const char*> lines = kFourQuestions;
    lines[52] = answer;
    return lines;
}

// The results log of the example test taken by Ученик 5А with the typed answer МОСКВА: options
// 1 and 2 ticked in question 1, the right city in question 2, the pairs Италия-Рим,
// Франция-Париж and Испания-Берлин in question 3 and МОСКВА typed in question 4.
inline const std::vector<const char*> kExampleLog{
    "Имя ученика: Ученик 5А",
    "  Вопрос №1   Тип:1",
    "     1: ответил верно",
    "     2: ответил неверно",
    "     3: ответил неверно",
    "     4: ответил верно",
    "  Вопрос №2   Тип:2",
    "     Ответил верно",
    "  Вопрос №3   Тип:3",
    "     1: ответил верно",
    "     2: ответил верно",
    "     3: ответил неверно",
    "     4: ответил неверно",
    "  Вопрос №4   Тип:4",
    "     Верный ответ: МОСКВА",
    "     Тестируемый ответил: МОСКВА",
    "     Верно",
    " Оценка: 4",
};
