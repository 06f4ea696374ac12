/*
 * Supplies Russian for Qt's own texts from two translators: Qt's qtbase catalogue, and a small
 * built-in table for one context. Qt asks the translator installed last first, so the table
 * answers only where the catalogue has nothing.
 */
#include "QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace {

// Qt's own texts that its Russian translation lacks: the kinds a file dialog names in its
// "Тип" column, which the translation still files under an older context.
class MissingQtTexts : public QTranslator {
public:
    // With no file loaded the base class reports itself empty, and installTranslator would then
    // return false and send no LanguageChange event.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*,
                      int) const override {
        if (context == nullptr || sourceText == nullptr ||
            std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const std::pair<const char*, const char*> kTexts[] = {
            {"Folder", "Папка"},   {"File Folder", "Папка"}, {"Drive", "Диск"},
            {"Shortcut", "Ярлык"}, {"Alias", "Ярлык"},       {"Unknown", "Неизвестно"},
        };
        for (const auto& [english, russian] : kTexts)
            if (std::strcmp(sourceText, english) == 0)
                return QString::fromUtf8(russian);
        // A null string means "not found", so Qt goes on to the next translator or the source
        // text.
        return {};
    }
};

} // namespace

bool installRussianQtTexts() {
    // Static because Qt keeps only the pointers, which must outlive this call.
    static MissingQtTexts missing;
    static QTranslator qtTexts;
    static bool installed = false;
    if (!installed) {
        QCoreApplication::installTranslator(&missing);
        installed = true;
    }
    if (!qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&qtTexts);
    return true;
}
