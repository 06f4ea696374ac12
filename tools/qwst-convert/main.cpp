#include "AikenReader.h"
#include "ConsoleText.h"
#include "FileFormat.h"
#include "GiftReader.h"
#include "GiftWriter.h"
#include "InputFile.h"
#include "QuestionFileReader.h"
#include "QuestionFileWriter.h"
#include "QuestionRules.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace {

const char kUsage[] =
    "Перевод банка вопросов в файл вопросов программы и обратно:\n"
    "  qwst-convert ИСХОДНЫЙ ГОТОВЫЙ [--from gift|aiken|qwst] [--to qwst|gift]\n"
    "               [--fit [--fill ТЕКСТ]] [--force]\n"
    "Без --from формат исходного файла определяется по имени и содержимому (.TVX — файл\n"
    "вопросов, ответы в {…} — GIFT, строки ANSWER: или ОТВЕТ: — Aiken); без --to GIFT и Aiken\n"
    "переводятся в файл вопросов, а файл вопросов — в GIFT. GIFT и Aiken читаются в UTF-8\n"
    "и в Windows-1251 («ANSI» Блокнота).\n"
    "  --fit         вопрос, где вариантов не четыре, подгоняется: из пяти и более остаются\n"
    "                все верные и первые неверные, к двум-трём добавляются неверные\n"
    "                варианты; из пар для соединения остаются первые четыре\n"
    "  --fill ТЕКСТ  текст добавляемых вариантов (без него «Нет верного ответа»)\n"
    "  --force       заменить готовый файл, если он уже есть; сам исходный файл (под\n"
    "                любым именем) и не обычный файл (устройство, канал, папка) не\n"
    "                заменяются никогда\n"
    "Код выхода: 0 — все вопросы перенесены без изменений, 1 — часть вопросов пропущена\n"
    "или изменена (каждый назван), 2 — ничего не перенесено; готовый файл тогда не\n"
    "записывается.\n";

struct Options {
    QString in;
    QString out;
    FileFormat from = FileFormat::Unknown;
    FileFormat to = FileFormat::Unknown;
    ImportOptions import;
    bool fillGiven = false;
    bool force = false;
};

bool parse(const QStringList& args, Options& o) {
    QStringList names;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if ((a == QLatin1String("--from") || a == QLatin1String("--to")) && i + 1 < args.size()) {
            const FileFormat f = formatFromWord(args[++i]);
            if (f == FileFormat::Unknown || (a == QLatin1String("--to") && f == FileFormat::Aiken))
                return false;
            (a == QLatin1String("--from") ? o.from : o.to) = f;
        } else if (a == QLatin1String("--fill") && i + 1 < args.size()) {
            o.import.fill = args[++i];
            o.fillGiven = true;
        } else if (a == QLatin1String("--fit")) {
            o.import.fit = true;
        } else if (a == QLatin1String("--force")) {
            o.force = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return false;
        } else {
            names << a;
        }
    }
    if (names.size() != 2 || (o.fillGiven && !o.import.fit))
        return false;
    o.in = names[0];
    o.out = names[1];
    return true;
}

void printRemarks(const std::vector<Remark>& remarks, const QString& name) {
    // Gathered into blocks: a large bank has tens of thousands of remarks, and the error stream
    // writes each piece at once.
    const QByteArray file = name.toUtf8();
    QByteArray block;
    for (const Remark& r : remarks) {
        block += file;
        if (r.line > 0)
            block += ':' + QByteArray::number(r.line);
        block += ": ";
        block += r.text.toUtf8();
        block += '\n';
        if (block.size() >= 65536) {
            std::fwrite(block.constData(), 1, static_cast<size_t>(block.size()), stderr);
            block.resize(0);
        }
    }
    std::fwrite(block.constData(), 1, static_cast<size_t>(block.size()), stderr);
}

// Why the text of the added options cannot be one, or an empty text.
QString whyNoFill(const QString& fill) {
    if (fill.trimmed().isEmpty())
        return QStringLiteral("пустой вариант ученик не отличит от незаполненного");
    const QStringList missing = rules::missingCharacters(fill);
    if (!missing.isEmpty())
        return QStringLiteral("в нём %1").arg(rules::notInCodePage(missing));
    Question probe;
    for (Option& o : probe.options)
        o.text = cp1251::encode(fill);
    return rules::whyNotWritable(probe);
}

WholeFileOptions writing(const Options& o, const InputFile& in) {
    WholeFileOptions w;
    w.notOver = in.identity;
    w.replace = o.force;
    return w;
}

// Why the output may not be written, or an empty text.
QString whyNotOver(const QString& path, const WholeFileOptions& options) {
    const QString why = wholeFileRefusal(path, options);
    if (why.isEmpty() || options.replace)
        return why;
    WholeFileOptions replacing = options;
    replacing.replace = true;
    if (!wholeFileRefusal(path, replacing).isEmpty())
        return why;
    return why + QStringLiteral("; чтобы заменить его, добавьте --force");
}

bool save(const QString& path, const QByteArray& bytes, const WholeFileOptions& options) {
    // Written whole or not at all: a temporary file beside it is renamed into place.
    const QString error = writeWholeFile(path, bytes, options);
    if (error.isEmpty())
        return true;
    print(stderr, QStringLiteral("%1: не удалось записать: %2\n").arg(path, error));
    return false;
}

int run(const Options& o) {
    const QString inName = QFileInfo(o.in).fileName();
    InputFile in = readInputFile(o.in);
    if (!in.ok()) {
        print(stderr, QStringLiteral("%1: не удалось прочитать: %2\n").arg(o.in, in.error));
        return 2;
    }
    // The output is looked at before anything is converted: the same file as the input, a device
    // or an existing file without --force is refused at once.
    const WholeFileOptions target = writing(o, in);
    if (const QString why = whyNotOver(o.out, target); !why.isEmpty()) {
        print(stderr, QStringLiteral("%1: не записан: %2\n").arg(o.out, why));
        return 2;
    }
    FileFormat from = o.from != FileFormat::Unknown ? o.from : guessFormat(o.in, in.bytes);
    if (from == FileFormat::Unknown) {
        print(stderr, QStringLiteral("%1: не удалось определить формат: это не файл вопросов "
                                     "(.TVX), не GIFT (нет ответов в {…}) и не Aiken (нет строк "
                                     "«ANSWER:»). Укажите его: --from gift|aiken|qwst\n")
                          .arg(o.in));
        return 2;
    }
    FileFormat to = o.to;
    if (to == FileFormat::Unknown)
        to = from == FileFormat::QuestionFile ? FileFormat::Gift : FileFormat::QuestionFile;
    if ((from == FileFormat::QuestionFile) == (to == FileFormat::QuestionFile)) {
        print(stderr, QStringLiteral("Перевод «%1» → «%2» не делается: переводится GIFT или Aiken "
                                     "в файл вопросов и файл вопросов в GIFT\n")
                          .arg(formatName(from), formatName(to)));
        return 2;
    }

    const ImportResult read = from == FileFormat::Gift    ? readGift(in.bytes, o.import)
                              : from == FileFormat::Aiken ? readAiken(in.bytes, o.import)
                                                          : readQuestionFile(in.bytes);
    in.bytes = QByteArray(); // the test is read: its file is no longer needed
    printRemarks(read.remarks, inName);
    if (read.exitStatus() == 2) {
        if (from == FileFormat::QuestionFile && read.has(Remark::Kind::Fatal))
            print(stderr, QStringLiteral("В файле вопросов есть ошибки (их показывает и "
                                         "qwst-check): исправьте их, и файл переведётся.\n"));
        print(stderr, QStringLiteral("Ничего не переведено, %1 не записан.\n").arg(o.out));
        return 2;
    }

    QByteArray bytes;
    int written = 0;
    int status = read.exitStatus();
    if (to == FileFormat::QuestionFile) {
        bytes = writeQuestionFile(read.test);
        written = static_cast<int>(read.test.questions.size());
    } else {
        const GiftExport gift = writeGift(read.test);
        printRemarks(gift.remarks, inName);
        bytes = gift.utf8;
        written = gift.written;
        if (written == 0) {
            print(stderr, QStringLiteral("Ничего не переведено, %1 не записан.\n").arg(o.out));
            return 2;
        }
        if (!gift.remarks.empty())
            status = 1;
    }
    if (!save(o.out, bytes, target))
        return 2;
    const int skipped = read.questionsFound - written;
    print(stdout,
          QStringLiteral("%1 → %2: перенесено вопросов: %3 из %4%5.\n")
              .arg(inName, QFileInfo(o.out).fileName())
              .arg(written)
              .arg(std::max(read.questionsFound, written))
              .arg(skipped > 0 ? QStringLiteral(", пропущено: %1").arg(skipped) : QString()));
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.value(0) == QLatin1String("--help")) {
        print(stdout, QString::fromUtf8(kUsage));
        return 0;
    }
    Options options;
    if (!parse(args, options)) {
        print(stderr, QString::fromUtf8(kUsage));
        return 2;
    }
    if (const QString why = whyNoFill(options.import.fill); !why.isEmpty()) {
        print(stderr, QStringLiteral("--fill «%1»: %2\n").arg(options.import.fill, why));
        return 2;
    }
    return run(options);
}
