#include "AikenReader.h"
#include "ConsoleText.h"
#include "FileFormat.h"
#include "GiftHalves.h"
#include "GiftReader.h"
#include "GiftWriter.h"
#include "InputFile.h"
#include "MoodleXmlReader.h"
#include "MoodleXmlWriter.h"
#include "QuestionFileReader.h"
#include "QuestionFileWriter.h"
#include "QuestionRules.h"
#include "RegularFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <limits>
#include <malloc.h>
#include <optional>
#include <sys/mman.h>

namespace {

const char kUsage[] =
    "Перевод банка вопросов в файл вопросов программы и обратно:\n"
    "  qwst-convert ИСХОДНЫЙ ГОТОВЫЙ [--from gift|aiken|moodle|qwst] [--to qwst|gift|moodle]\n"
    "               [--fit [--fill ТЕКСТ]] [--force]\n"
    "Без --from формат исходного файла определяется по имени и содержимому (.TVX — файл\n"
    "вопросов, .xml или <?xml, <quiz> в начале — Moodle XML, ответы в {…} — GIFT, строки\n"
    "ANSWER: или ОТВЕТ: — Aiken); без --to GIFT, Aiken и Moodle XML переводятся в файл\n"
    "вопросов, а файл вопросов — в GIFT (--to moodle — в Moodle XML). GIFT и Aiken читаются\n"
    "в UTF-8 и в Windows-1251 («ANSI» Блокнота), Moodle XML — в кодировке, названной в нём.\n"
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

// From this size on a GIFT bank is read in two halves at once and the memory is taken in large
// pages: below it neither would bring more than it costs.
constexpr qsizetype kLargeFile = 1024 * 1024;

struct Options {
    QString in;
    QString out;
    FileFormat from = FileFormat::Unknown;
    FileFormat to = FileFormat::Unknown;
    ImportOptions import;
    bool fillGiven = false;
    bool force = false;
};

// Reads the command line into `o`; false when it is given wrongly. `help` tells whether --help
// was among the arguments.
bool parse(const QStringList& arguments, Options& o, bool& help) {
    QCommandLineParser parser;
    const QCommandLineOption helpOption(QStringLiteral("help"));
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("format"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("format"));
    const QCommandLineOption fill(QStringLiteral("fill"), QString(), QStringLiteral("text"));
    const QCommandLineOption fit(QStringLiteral("fit"));
    const QCommandLineOption force(QStringLiteral("force"));
    parser.addOptions({helpOption, from, to, fill, fit, force});
    const bool parsed = parser.parse(arguments);
    help = parser.isSet(helpOption);
    if (!parsed)
        return false;
    if (parser.isSet(from)) {
        o.from = formatFromWord(parser.value(from));
        if (o.from == FileFormat::Unknown)
            return false;
    }
    if (parser.isSet(to)) {
        o.to = formatFromWord(parser.value(to));
        if (o.to == FileFormat::Unknown || o.to == FileFormat::Aiken)
            return false;
    }
    o.import.fit = parser.isSet(fit);
    o.fillGiven = parser.isSet(fill);
    if (o.fillGiven)
        o.import.fill = parser.value(fill);
    o.force = parser.isSet(force);
    const QStringList names = parser.positionalArguments();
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

WholeFileOptions writing(const Options& o, const RegularFile& in) {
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

// How much GIFT is gathered before it goes to its file.
constexpr qsizetype kGiftPiece = 1024 * 1024;

// Converting a large bank takes and frees memory by the hundred megabytes in small pieces, and
// each 4 KB page touched for the first time costs a fault of the system, which on a virtual
// machine costs more than the work done on the page. So the memory comes from a heap that is not
// given back while the program runs, grown at once by about `bytes` and marked for pages of 2 MB
// where the system has them (transparent huge pages "madvise").
// Nothing is touched here: the memory in use stays what the conversion uses.
void takeMemoryInLargePages(size_t bytes) {
    constexpr size_t kLargePage = 2 * 1024 * 1024;
    // The C library's largest threshold: blocks up to it come from the heap.
    constexpr size_t kBlock = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kBlock));
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    // The heap grows block by block, each right after the one before.
    std::vector<void*> blocks;
    for (size_t taken = 0; taken < bytes; taken += kBlock / 2)
        blocks.push_back(std::malloc(kBlock / 2));
    // Only a heap that grew in one piece is marked: a block that came from elsewhere (the heap
    // could not grow there) leaves the memory as it is.
    bool onePiece = blocks.front() != nullptr;
    for (size_t i = 1; i < blocks.size() && onePiece; ++i) {
        const auto before = reinterpret_cast<uintptr_t>(blocks[i - 1]);
        const auto at = reinterpret_cast<uintptr_t>(blocks[i]);
        onePiece = blocks[i] != nullptr && at > before && at - before < kBlock / 2 + 4096;
    }
    if (onePiece) {
        const auto start = reinterpret_cast<uintptr_t>(blocks.front());
        const auto end = reinterpret_cast<uintptr_t>(blocks.back()) + kBlock / 2;
        const uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
        const uintptr_t to = end & ~(kLargePage - 1);
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    for (void* b : blocks)
        std::free(b);
}

// Every failure ends as a conversion of nothing: the output is not written then.
ImportResult::Status run(const Options& o) {
    const QString inName = QFileInfo(o.in).fileName();
    // About what converting a large file takes at its peak, either way.
    if (const QFileInfo info(o.in); info.size() >= kLargeFile) {
        takeMemoryInLargePages(static_cast<size_t>(info.size()) * 6);
        // The half read on the second thread takes its memory from the same heap, in large
        // pages, instead of from a heap of its own in small ones.
        mallopt(M_ARENA_MAX, 1);
    }
    RegularFile in = readInputFile(o.in);
    if (!in.ok()) {
        printReadFailure(o.in, in.error);
        return ImportResult::Status::Nothing;
    }
    // The output is looked at before anything is converted: the same file as the input, a device
    // or an existing file without --force is refused at once.
    const WholeFileOptions target = writing(o, in);
    if (const QString why = whyNotOver(o.out, target); !why.isEmpty()) {
        print(stderr, QStringLiteral("%1: не записан: %2\n").arg(o.out, why));
        return ImportResult::Status::Nothing;
    }
    FileFormat from = o.from != FileFormat::Unknown ? o.from : guessFormat(o.in, in.bytes);
    if (from == FileFormat::Unknown) {
        print(stderr, QStringLiteral("%1: не удалось определить формат: это не файл вопросов "
                                     "(.TVX), не GIFT (нет ответов в {…}) и не Aiken (нет строк "
                                     "«ANSWER:»). Укажите его: --from gift|aiken|moodle|qwst\n")
                          .arg(o.in));
        return ImportResult::Status::Nothing;
    }
    FileFormat to = o.to;
    if (to == FileFormat::Unknown)
        to = from == FileFormat::QuestionFile ? FileFormat::Gift : FileFormat::QuestionFile;
    if ((from == FileFormat::QuestionFile) == (to == FileFormat::QuestionFile)) {
        print(stderr, QStringLiteral("Перевод «%1» → «%2» не делается: переводится GIFT, Aiken или "
                                     "Moodle XML в файл вопросов и файл вопросов в GIFT или "
                                     "Moodle XML\n")
                          .arg(formatName(from), formatName(to)));
        return ImportResult::Status::Nothing;
    }

    // A GIFT or Moodle XML bank becomes a question file, and a question file GIFT, a question
    // at a time as it is read: a long test is never held whole.
    QuestionFileWriter file;
    GiftWriter gift;
    // The GIFT goes to its file in pieces as it is written: only the last piece is left to
    // write when the walk ends. The file takes its place only then.
    std::optional<WholeFileWriter> giftFile;
    if (from == FileFormat::QuestionFile && to == FileFormat::Gift)
        giftFile.emplace(o.out, target);
    // A large GIFT bank is read in two halves at once, on two cores; the questions of the
    // second half are written after those of the first.
    QuestionFileWriter secondHalf;
    const bool halves = from == FileFormat::Gift && in.bytes.size() >= kLargeFile;
    if (from == FileFormat::Gift) {
        // A question file is shorter than the GIFT it comes from (its letters take a byte, not
        // two, and it has no markup): room taken once, and only the part written is used.
        file.reserve(in.bytes.size());
        secondHalf.reserve(halves ? in.bytes.size() / 2 : 0);
    }
    const auto intoFile = [&](Question&& q) { file.add(q); };
    const auto intoSecondHalf = [&](Question&& q) { secondHalf.add(q); };
    const auto intoGift = [&](Question&& q) {
        gift.add(q);
        if (gift.textSize() >= kGiftPiece)
            giftFile->write(gift.takeText());
    };
    const ImportResult read = [&] {
        switch (from) {
        case FileFormat::Gift:
            return halves ? readGiftInHalves(in.bytes, o.import, intoFile, intoSecondHalf)
                          : readGift(in.bytes, o.import, intoFile);
        case FileFormat::Aiken:
            return readAiken(in.bytes, o.import);
        case FileFormat::MoodleXml:
            return readMoodleXml(in.bytes, o.import, intoFile);
        case FileFormat::QuestionFile:
        case FileFormat::Unknown: // told above: never here
            break;
        }
        return to == FileFormat::Gift ? readQuestionFile(std::move(in.bytes), intoGift)
                                      : readQuestionFile(in.bytes);
    }();
    in.bytes = QByteArray(); // the test is read: its file's bytes are let go
    if (read.exitStatus() == ImportResult::Status::Nothing) {
        printRemarks(read.remarks, inName);
        if (from == FileFormat::QuestionFile && read.has(Remark::Kind::Fatal))
            print(stderr, QStringLiteral("В файле вопросов есть ошибки (их показывает и "
                                         "qwst-check): исправьте их, и файл переведётся.\n"));
        print(stderr, QStringLiteral("Ничего не переведено, %1 не записан.\n").arg(o.out));
        return ImportResult::Status::Nothing;
    }

    QByteArray bytes;
    int written = 0;
    ImportResult::Status status = read.exitStatus();
    std::vector<Remark> writerRemarks; // what the writing of GIFT or Moodle XML had to say
    if (to == FileFormat::QuestionFile) {
        if (read.handedOver > 0) {
            file.add(std::move(secondHalf));
            bytes = file.finish();
            written = read.handedOver;
        } else {
            bytes = writeQuestionFile(read.test);
            written = static_cast<int>(read.test.questions.size());
        }
    } else {
        if (to == FileFormat::MoodleXml) {
            MoodleExport moodle = writeMoodleXml(read.test);
            writerRemarks = std::move(moodle.remarks);
            bytes = std::move(moodle.utf8);
            written = moodle.written;
        } else {
            GiftExport exported = gift.take();
            writerRemarks = std::move(exported.remarks);
            bytes = std::move(exported.utf8);
            written = exported.written;
        }
        if (written == 0) {
            printRemarks(read.remarks, inName);
            printRemarks(writerRemarks, inName);
            print(stderr, QStringLiteral("Ничего не переведено, %1 не записан.\n").arg(o.out));
            return ImportResult::Status::Nothing;
        }
        if (!writerRemarks.empty())
            status = ImportResult::Status::Changed;
    }
    // The remarks are printed before the file is written; a failure of the writing is said
    // after them.
    printRemarks(read.remarks, inName);
    printRemarks(writerRemarks, inName);
    QString writeError;
    if (giftFile) {
        giftFile->write(bytes);
        writeError = giftFile->commit();
    } else {
        writeError = writeWholeFile(o.out, bytes, target);
    }
    if (!writeError.isEmpty()) {
        printWriteFailure(o.out, writeError);
        return ImportResult::Status::Nothing;
    }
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
    Options options;
    bool help = false;
    const bool parsed = parse(QCoreApplication::arguments(), options, help);
    if (help) {
        print(stdout, QString::fromUtf8(kUsage));
        return 0;
    }
    if (!parsed) {
        print(stderr, QString::fromUtf8(kUsage));
        return kUsageError;
    }
    if (const QString why = whyNoFill(options.import.fill); !why.isEmpty()) {
        print(stderr, QStringLiteral("--fill «%1»: %2\n").arg(options.import.fill, why));
        return kUsageError;
    }
    return exitCode(run(options));
}
