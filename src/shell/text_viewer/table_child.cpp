/*
 * Read-only plain-text child window with a fixed-pitch font and no wrapping; it keeps the name of
 * its file and a modified flag. LoadLines reads and decodes the whole file, gives it to the editor
 * and then records the name through AssignFile. TextSize measures the laid-out text so the window
 * can be sized to fit it.
 */
#include "shell/text_viewer/table_child.h"

#include <QFile>
#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pelagon {

TTableChild::TTableChild(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TableChild"));
    setWindowTitle(QStringLiteral("MDI Child"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(RichEdit1);
    // Only a change to modified sets the flag; the document turning unmodified again never clears
    // it, and only AssignFile does.
    connect(RichEdit1, &QPlainTextEdit::modificationChanged, this, [this](bool changed) {
        if (changed)
            modified_ = true;
    });
}

void TTableChild::AssignFile(const QString &fileName)
{
    fileName_ = fileName;
    modified_ = false;
    RichEdit1->setReadOnly(true);
}

QSize TTableChild::TextSize() const
{
    // Laid out as the editor lays it out (its font, its tab stops).
    QTextDocument *document = RichEdit1->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    qreal widest = 0;
    qreal height = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        height += layout->blockBoundingRect(block).height();
        if (const QTextLayout *lines = block.layout())
            for (int i = 0; i < lines->lineCount(); ++i)
                widest = std::max(widest, lines->lineAt(i).naturalTextWidth());
    }
    // The margins around the text, the frame, and the cursor at a line's end.
    const int margins = 2 * int(std::ceil(document->documentMargin())) + 2 * RichEdit1->frameWidth();
    // Example: widest 400.2, margin 4 and frame 1 give margins 2*4 + 2*1 = 10, and width 401 + 10
    // + a cursor width of 1 + 1 = 413.
    return {int(std::ceil(widest)) + margins + RichEdit1->cursorWidth() + 1, int(std::ceil(height)) + margins};
}

bool TTableChild::LoadLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reports of older programs are in an 8-bit code page, not UTF-8.
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Bytes that are not valid UTF-8 are read again as Latin-1, which maps every byte to a
    // character, so loading never fails on decoding.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    RichEdit1->setPlainText(text);
    RichEdit1->document()->setModified(false);
    AssignFile(fileName);
    return true;
}

} // namespace pelagon
