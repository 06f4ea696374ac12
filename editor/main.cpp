/*
 * Starts the test editor: application names, fonts and Qt's own texts are set up first, then the
 * command line is read, and the window opens with the file named there, if one is.
 */
#include "EditorWindow.h"
#include "Program.h"
#include "QtTexts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("knowledge-check"));
    QApplication::setApplicationName(QStringLiteral("qwst-editor"));
    QApplication::setApplicationDisplayName(EditorWindow::tr("Редактор тестов"));
    // The preview draws with the program's fonts, or the same stand-ins.
    installFontSubstitutes();
    installRussianQtTexts();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        EditorWindow::tr("Редактор тестов для программы проверки знаний"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 EditorWindow::tr("файл вопросов, GIFT или Aiken"));
    // Ends the program itself on the help option or an unknown one, so no window is built then.
    parser.process(app);

    EditorWindow window;
    window.show();
    // Further file names are accepted but not opened.
    if (!parser.positionalArguments().isEmpty())
        window.openFile(parser.positionalArguments().first());
    return QApplication::exec();
}
