#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The tables as a Russian-locale spreadsheet opens them: UTF-8 with a byte order mark, ";"
// between fields, CR LF after each row, numbers with a decimal comma.
namespace csv {

inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// A text that a spreadsheet would take for a formula (a pupil may type "=..." as a name) is
// kept as text by a leading apostrophe; numbers pass as they are.
inline QString notAFormula(const QString& text) {
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !kFormulaStarts.contains(text.front()))
        return text;
    bool number = false;
    QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
    return number ? text : QLatin1Char('\'') + text;
}

inline QString field(const QString& raw) {
    const QString text = notAFormula(raw);
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

inline void row(QByteArray& out, const QStringList& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ';';
        out += field(fields[i]).toUtf8();
    }
    out += "\r\n";
}

// A number with one decimal and a decimal comma, as a Russian-locale spreadsheet reads it.
inline QString decimal(double value) {
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace csv
