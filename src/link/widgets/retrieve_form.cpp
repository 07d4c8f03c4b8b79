/*
 * Runs a recorder data retrieval in a worker thread behind a modal window with its log, counters
 * and progress bar. The window is an IRDFormReceiver attached in the constructor;
 * RetrieveThreadBody reports through TPostingRetrieveView, and the worker posts the modal result
 * after the body ends. Cancel, Esc and close only stop the link's Delay(); the window ends when
 * the worker's result arrives. Afterwards RetrieveDataWithProgress logs the outcome and returns
 * params.BytesReceived, or 0 on a failed result.
 */
#include "link/widgets/retrieve_form.h"

#include "core/services/conversion_services.h"
#include "core/services/event_log.h"
#include "core/services/guarded_call.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "link/retrieve/retrieve_job.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <thread>

namespace pelagon {

namespace {

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TRDform::TRDform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RDform"));
    setWindowTitle(QStringLiteral("Retrieve Data from Recorder"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    RDG = new QTextEdit(this);
    RDG->setObjectName(QStringLiteral("RDG"));
    RDG->setReadOnly(true);
    RDG->setTabStopDistance(RDG->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8);
    RDProgress = new QProgressBar(this);
    RDProgress->setObjectName(QStringLiteral("RDProgress"));
    // Kept at 0..1 until SetProgressMax sets the total, because a 0..0 range would make the bar
    // show a busy indicator.
    RDProgress->setRange(0, 1);
    RDProgress->setValue(0);
    RDCancelBtn = new QPushButton(QString::fromLatin1(RetrieveCancelCaption), this);
    RDCancelBtn->setObjectName(QStringLiteral("RDCancelBtn"));
    connect(RDCancelBtn, &QPushButton::clicked, this, &TRDform::RDCancelBtnClick);

    L1 = MakeLabel(this, "L1", QStringLiteral("Bytes received:"));
    L2 = MakeLabel(this, "L2", QStringLiteral("of"));
    L3 = MakeLabel(this, "L3", QStringLiteral("Packs received:"));
    L4 = MakeLabel(this, "L4", QStringLiteral("of"));
    L5 = MakeLabel(this, "L5", QStringLiteral("Resent packs:"));
    L6 = MakeLabel(this, "L6", QStringLiteral("Time (min:sec):"));
    L7 = MakeLabel(this, "L7", QStringLiteral("of"));
    L8 = MakeLabel(this, "L8", QStringLiteral("Receive errors:"));
    TByteTxt = MakeLabel(this, "TByteTxt", QString());
    RByteTxt = MakeLabel(this, "RByteTxt", QString());
    TpacksTxt = MakeLabel(this, "TpacksTxt", QString());
    RPacksTxt = MakeLabel(this, "RPacksTxt", QString());
    ResentPacksTxt = MakeLabel(this, "ResentPacksTxt", QString());
    RErrorsTxt = MakeLabel(this, "RErrorsTxt", QString());
    TTimetxt = MakeLabel(this, "TTimetxt", QString());
    RTimeTxt = MakeLabel(this, "RTimeTxt", QString());

    // Each row pairs captions with value labels. Bytes and packs read received "of" requested,
    // resent packs sit beside receive errors, and retrieval time reads "of" total time.
    auto *grid = new QGridLayout;
    grid->addWidget(L1, 0, 0);
    grid->addWidget(RByteTxt, 0, 1);
    grid->addWidget(L2, 0, 2);
    grid->addWidget(TByteTxt, 0, 3);
    grid->addWidget(L3, 1, 0);
    grid->addWidget(RPacksTxt, 1, 1);
    grid->addWidget(L4, 1, 2);
    grid->addWidget(TpacksTxt, 1, 3);
    grid->addWidget(L5, 2, 0);
    grid->addWidget(ResentPacksTxt, 2, 1);
    grid->addWidget(L8, 2, 2);
    grid->addWidget(RErrorsTxt, 2, 3);
    grid->addWidget(L6, 3, 0);
    grid->addWidget(RTimeTxt, 3, 1);
    grid->addWidget(L7, 3, 2);
    grid->addWidget(TTimetxt, 3, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RDG, 1);
    layout->addLayout(grid);
    layout->addWidget(RDProgress);
    layout->addWidget(RDCancelBtn, 0, Qt::AlignHCenter);
    resize(460, 420);
    TGuiReceivers::Attach(this, static_cast<IRDFormReceiver *>(this));
}

TRDform::~TRDform()
{
    TGuiReceivers::Detach(static_cast<IRDFormReceiver *>(this));
}

// Records the block where each line starts, so ReplaceLine can address lines by number even when a
// line's text spans several paragraphs. If the first line fills blocks 0 and 1, blockCount is 2
// and the next line is stored as 2.
void TRDform::AddLine(std::unique_ptr<RDForm_Text> record)
{
    // A line added to the empty log takes its one block.
    lineBlocks_.push_back(RDG->document()->isEmpty() ? 0 : RDG->document()->blockCount());
    RDG->append(record->Text);
}

void TRDform::ReplaceLine(int line, std::unique_ptr<RDForm_Text> record)
{
    // A negative or never-added line number becomes a new line. That line gets the next number,
    // not the one asked for.
    if (line < 0 || static_cast<std::size_t>(line) >= lineBlocks_.size()) {
        AddLine(std::move(record));
        return;
    }
    // Types over the line's first block from start to end; the block count stays the same when the
    // new text has no line break.
    QTextCursor cursor(RDG->document()->findBlockByNumber(lineBlocks_[static_cast<std::size_t>(line)]));
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(record->Text);
}

void TRDform::EnableStatistics(bool on)
{
    // Only the pack, resent, error and time captions are toggled; the byte captions L1 and L2 stay
    // enabled.
    for (QLabel *label : {L3, L4, L5, L6, L7, L8})
        label->setEnabled(on);
}

void TRDform::SetModalResult(int result)
{
    resultSet_ = true;
    done(result);
}

QLabel *TRDform::ValueLabel(TRDLabel label) const
{
    switch (label) {
    case TRDLabel::RequestedBytes: return TByteTxt;
    case TRDLabel::ReceivedBytes: return RByteTxt;
    case TRDLabel::RequestedPacks: return TpacksTxt;
    case TRDLabel::ReceivedPacks: return RPacksTxt;
    case TRDLabel::ResentPacks: return ResentPacksTxt;
    case TRDLabel::Errors: return RErrorsTxt;
    case TRDLabel::TotalTime: return TTimetxt;
    case TRDLabel::RetrievalTime: return RTimeTxt;
    }
    // Reached only for a value outside the listed cases; it falls back to the requested-bytes
    // label so callers get a label.
    return TByteTxt;
}

void TRDform::SetLabel(TRDLabel label, std::unique_ptr<RDForm_Text> record)
{
    ValueLabel(label)->setText(record->Text);
}

void TRDform::SetProgressPosition(int position)
{
    // Clamped to the current maximum, because the bar ignores a value above its range. A position
    // past the total therefore still fills the bar.
    RDProgress->setValue(std::min(position, RDProgress->maximum()));
}

void TRDform::SetProgressMax(int maximum)
{
    // At least 1, so a total of 0 gives 0..1 rather than the busy indicator.
    RDProgress->setRange(0, std::max(1, maximum));
}

QString TRDform::LogText() const
{
    return RDG->toPlainText();
}

QString TRDform::LabelText(TRDLabel label) const
{
    return ValueLabel(label)->text();
}

void TRDform::reject()
{
    // Once the result is set the dialog is closing, so Esc no longer stops the link. Before that,
    // Esc only stops the wait and the window stays open.
    if (!resultSet_)
        RDCancelBtnClick();
}

void TRDform::RDCancelBtnClick()
{
    ComForm().Delay().Stop();
}

std::int32_t RetrieveDataWithProgress(std::uint8_t userByteCount, std::uint8_t testRetrieval, QWidget *parent)
{
    TRetrieveParams params;
    params.UserByteCount = userByteCount != 0;
    params.TestRetrieval = testRetrieval != 0;
    TRDform form(parent);
    TPostingRetrieveView view;
    // Read only after join; it stays ModalResultFault if the body never assigns it.
    int result = ModalResultFault;
    // The window closes on the result, whatever ended the body.
    std::thread worker([&params, &view, &result] {
        // params and view live on this stack and are used by reference. The join before any later
        // use keeps them alive for the worker.
        GuardedCall(QStringLiteral("Data retrieval ended"), [&] { result = RetrieveThreadBody(params, view); },
                    QStringLiteral("Unhandled error occured"));
        TData2PC_GuiUpdate::SetModalResult(result);
    });
    form.exec();
    worker.join();
    // Runs after join, so the worker is done with params before the summary and the log line read
    // them.
    ConversionServices().ShowRetrievalOutOfRangeSummary();
    ComForm().Delay().ResetEvent();
    // Bytes the disk refused are kept aside, not retrieved.
    if (result != ModalResultOk) {
        EventLog::Add(QStringLiteral("Failed to retrieve recorder data."));
        return 0;
    }
    // A download whose conversion failed is no retrieval that went well: the
    // line says so beside the failure's own.
    const bool unconverted = params.BytesReceived > 0 && !params.TestRetrieval && !ConnectState().ResultsConverted;
    EventLog::Add(QStringLiteral("Recorder data retrieved: ") + QString::number(params.BytesReceived) +
                  QStringLiteral(" of ") + QString::number(params.BytesRequested) + QStringLiteral(" bytes") +
                  (unconverted ? QStringLiteral("; not converted, no result file was replaced") : QString()) + u'.');
    return params.BytesReceived;
}

} // namespace pelagon
