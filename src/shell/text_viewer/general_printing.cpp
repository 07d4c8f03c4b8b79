/*
 * Prints the active child window for the File menu's print commands. A window with an action named
 * PrintBtn has that action triggered. A text window is instead turned into a row (caption, program
 * name, icon, selected or whole text), laid out in a QTextDocument and passed to a preview runner.
 * The runner is a function-local static, so one set through SetPrintPreviewRunner stays in place
 * for later calls; when it is empty the Qt print preview dialog is used.
 */
#include "shell/text_viewer/general_printing.h"

#include "shell/registry_values.h"
#include "shell/text_viewer/table_child.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>

namespace pelagon {

namespace {

TPrintPreviewRunner &PreviewRunner()
{
    static TPrintPreviewRunner runner;
    return runner;
}

bool RunPrintPreview(QTextDocument &document, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Report Preview"));
    preview.setWindowState(Qt::WindowMaximized);
    // The dialog emits paintRequested whenever it redraws the preview, and the document is printed
    // afresh each time; the lambda holds the document by reference, which is valid only while this
    // function runs.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter *target) { document.print(target); });
    return preview.exec() == QDialog::Accepted;
}

// The chart window's own print button, when the child is a chart window.
QAction *ChartPrintAction(QMdiSubWindow *child)
{
    if (!child || !child->widget())
        return nullptr;
    return child->widget()->findChild<QAction *>(QStringLiteral("PrintBtn"));
}

} // namespace

QString PrintMemoText(QString text)
{
    text.remove(u'\r');
    // Example: "\tA\r\n\tB" loses its carriage return to give "\tA\n\tB", then "\tA\nB", and the
    // leading tab goes below, leaving "A\nB"; only one tab per line start is removed.
    text.replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    if (text.startsWith(u'\t'))
        text.remove(0, 1);
    return text;
}

std::optional<TGeneralPrintingRow> GeneralPrintingRow(const QMdiSubWindow *child)
{
    // qobject_cast gives null for a missing widget or any widget that is not a TTableChild, so
    // every other kind of window gets no row.
    const auto *text = child ? qobject_cast<const TTableChild *>(child->widget()) : nullptr;
    if (!text)
        return std::nullopt;
    TGeneralPrintingRow row;
    row.PrintTitle = text->windowTitle();
    row.AppTitle = ProgramName();
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        row.AppIcon = icon.pixmap(32, 32).toImage();
    const QTextCursor cursor = text->RichEdit1->textCursor();
    const QString chosen = cursor.hasSelection() ? cursor.selection().toPlainText() : text->RichEdit1->toPlainText();
    row.MemoText = PrintMemoText(chosen);
    return row;
}

void BuildGeneralPrinting(const TGeneralPrintingRow &row, QTextDocument &document)
{
    document.clear();
    QTextCursor cursor(&document);
    if (!row.AppIcon.isNull()) {
        // The icon is stored among the document's own resources under this URL, and the image
        // format below refers to it by the same name, so the two strings must match.
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pelagon://AppIcon")), row.AppIcon);
        QTextImageFormat image;
        image.setName(QStringLiteral("pelagon://AppIcon"));
        cursor.insertImage(image);
        cursor.insertText(QStringLiteral("  "));
    }
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    cursor.insertText(row.AppTitle + QStringLiteral("    ") + row.PrintTitle, heading);
    cursor.insertBlock();
    QTextCharFormat body;
    body.setFontFamilies({QStringLiteral("monospace")});
    // The second block break leaves one empty line between the heading and the text.
    cursor.insertBlock();
    cursor.insertText(row.MemoText, body);
}

void SetPrintPreviewRunner(TPrintPreviewRunner runner)
{
    PreviewRunner() = std::move(runner);
}

void FilePrintActiveChild(QMdiSubWindow *child, QWidget *parent)
{
    if (!child)
        return;
    if (QAction *print = ChartPrintAction(child)) {
        print->trigger();
        return;
    }
    // Only a text window has a row to print; anything else prints nothing
    // rather than failing inside the menu command.
    const std::optional<TGeneralPrintingRow> row = GeneralPrintingRow(child);
    if (!row)
        return;
    QTextDocument document;
    BuildGeneralPrinting(*row, document);
    // A runner set through SetPrintPreviewRunner replaces the dialog; the answer of either one is
    // ignored here.
    if (PreviewRunner())
        PreviewRunner()(document, parent);
    else
        RunPrintPreview(document, parent);
}

// A text window's print is shown before it prints: its preview is that one.
void FilePrintPreviewActiveChild(QMdiSubWindow *child, QWidget *parent)
{
    FilePrintActiveChild(child, parent);
}

} // namespace pelagon
