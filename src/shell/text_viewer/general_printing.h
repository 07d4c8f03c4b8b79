#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QMdiSubWindow;
class QTextDocument;

namespace pelagon {

// The text of a window as it is printed: carriage returns gone, the tab after
// each line feed gone, and one leading tab dropped.
QString PrintMemoText(QString text);

// The one row the text print is made from.
struct TGeneralPrintingRow {
    QString PrintTitle; // caption of the text window
    QString AppTitle;   // the program name
    QImage AppIcon;
    QString MemoText;   // the selection, or all the text
};

// The row of a text window; none for any other window.
std::optional<TGeneralPrintingRow> GeneralPrintingRow(const QMdiSubWindow *child);

// The printed page: title, program name and icon, then the text.
void BuildGeneralPrinting(const TGeneralPrintingRow &row, QTextDocument &document);

// File > Print and File > Print Preview on the active child window: a chart
// window prints and previews itself, a text window goes through the general
// print with its preview (the same for both commands); any other window, or
// none, prints nothing.
void FilePrintActiveChild(QMdiSubWindow *child, QWidget *parent);
void FilePrintPreviewActiveChild(QMdiSubWindow *child, QWidget *parent);

// What the print of a text window shows before printing (tests replace it).
// Answers whether anything was printed.
using TPrintPreviewRunner = std::function<bool(QTextDocument &document, QWidget *parent)>;
void SetPrintPreviewRunner(TPrintPreviewRunner runner);

} // namespace pelagon
