/*
 * Builds the docked test controller for the Argos transceiver and ties it to a TWorker that runs
 * the operations. The constructor lays out a button grid, a tabbed set of button pages, a status
 * panel of indicators, and two read-only memos for the command log and the report lines. It then
 * hooks the log's callbacks and starts the worker. Each numbered button asks the worker to enter a
 * state. The log, through its two callbacks, and the report, through the IPtQuorvanStatus
 * overrides, notify back, and each such notice posts a queued call so widgets change only from the
 * frame's own event loop. Closing deletes the frame, and its destructor destroys the worker before
 * it hands the recorder menu back.
 */
#include "telemetry/widgets/argos_controller_frame.h"

#include "core/services/message_box.h"
#include "telemetry/program/artic_files.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

namespace pelagon {

namespace {

constexpr int FrameWidth = 770;
// The window system's "money green", BGR 0xC0DCC0.
const QColor MoneyGreen(0xC0, 0xDC, 0xC0);

// Unpacks a BGR word with red in the low byte: 0xC0DCC0 gives red 0xC0, green 0xDC and blue 0xC0,
// the same colour as MoneyGreen.
QColor FromBgr(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int(bgr >> 8 & 0xFF), int(bgr >> 16 & 0xFF));
}

// A read-only, unwrapped log view; lines reach it only through appendPlainText in
// ShowNewCommandLines and ShowNewReportTexts.
QPlainTextEdit *Memo(QWidget *parent, const QString &name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setMinimumHeight(160);
    return memo;
}

// Auto-fill is what makes the palette's Window colour, set by Light, show as the indicator's
// background.
QLabel *Shape(QWidget *parent, const QString &name, const QString &caption)
{
    auto *shape = new QLabel(caption, parent);
    shape->setObjectName(name);
    shape->setAutoFillBackground(true);
    shape->setMinimumWidth(16);
    return shape;
}

} // namespace

TArgosControllerFrame::TArgosControllerFrame(QMainWindow *mainWindow, QMenu *recorderMenu)
    : QDockWidget(mainWindow), recorderMenu_(recorderMenu), report_(log_, *this)
{
    setObjectName(QStringLiteral("TArgosControllerFrame"));
    setWindowTitle(QStringLiteral("Test Controller"));
    // Only "Close" ends the controller: it also gives the recorder menu back.
    setFeatures(QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::LeftDockWidgetArea);

    auto *body = new QWidget(this);
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, MoneyGreen);
    body->setPalette(palette);
    body->setMinimumWidth(FrameWidth);

    auto *layout = new QVBoxLayout(body);
    layout->addWidget(BuildButtons());
    layout->addWidget(BuildPages());
    layout->addWidget(BuildStatusPanel());
    auto *memos = new QHBoxLayout;
    memo1_ = Memo(body, QStringLiteral("Memo1"));
    memo2_ = Memo(body, QStringLiteral("Memo2"));
    memos->addWidget(memo1_);
    memos->addWidget(memo2_);
    layout->addLayout(memos, 1);
    setWidget(body);

    // The callback only posts a call, and ShowNewCommandLines then takes whatever log_ holds by
    // the time it runs; with this frame as context, the call is dropped if the frame is gone
    // first.
    log_.CommandLogChanged = [this] {
        QMetaObject::invokeMethod(this, [this] { ShowNewCommandLines(); }, Qt::QueuedConnection);
    };
    log_.ReportTextAdded = [this] {
        QMetaObject::invokeMethod(this, [this] { ShowNewReportTexts(); }, Qt::QueuedConnection);
    };
    // The hooks are set before Start, so anything the worker logs from its first step reaches the
    // memos.
    worker_ = std::make_unique<TWorker>(report_, log_);
    worker_->Start();
}

TArgosControllerFrame::~TArgosControllerFrame()
{
    // Destroyed first, and before the menu is handed back, so the recorder menu is usable again
    // only once the worker is gone.
    worker_.reset();
    // recorderMenu_ is a QPointer, so a menu destroyed earlier leaves it null and it is skipped.
    if (recorderMenu_)
        recorderMenu_->setEnabled(true);
}

QPushButton *TArgosControllerFrame::AddButton(QWidget *parent, const QString &caption, int state)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(caption);
    // Only positive states are wired to the worker; callers pass 0 for buttons they connect
    // themselves, such as Stop, Close and Change Receive Delay.
    if (state > 0)
        connect(button, &QPushButton::clicked, this,
                [this, state] { worker_->SetState(static_cast<std::uint8_t>(state), 0); });
    return button;
}

QPushButton *TArgosControllerFrame::Button(const QString &caption) const
{
    // Searches every descendant button, including those on tab pages not shown, and returns the
    // first whose visible text matches exactly.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->text() == caption)
            return button;
    return nullptr;
}

QWidget *TArgosControllerFrame::BuildButtons()
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    // Caption and worker state for each button, placed row by row, four to a row, in this order.
    const std::pair<const char *, int> buttons[] = {
        {"Burn ON", 14}, {"Burn OFF", 15}, {"Burn Status", 16},
        {"Artic program to PtQuorvan", 8}, {"Receive Data From Argos", 11}, {"Transmit Data To Argos 2", 12},
        {"Transmit Data To Argos 3", 13}, {"Work Around", 10}, {"Artic Chip Power On", 9},
        {"Artic Chip Power Off", 6}, {"Ansem", 17},
    };
    int at = 0;
    for (const auto &[caption, state] : buttons) {
        // at/4 and at%4 give the row and column: the eleventh entry, at 10, lands in row 2, column
        // 2.
        grid->addWidget(AddButton(box, QString::fromLatin1(caption), state), at / 4, at % 4);
        ++at;
    }
    QPushButton *stop = AddButton(box, QStringLiteral("Stop"), 0);
    connect(stop, &QPushButton::clicked, this, &TArgosControllerFrame::StopClicked);
    // Stop follows the table at 11 (row 2, column 3) and Close at 12 (row 3, column 0), which
    // leaves at at 13.
    grid->addWidget(stop, at / 4, at % 4);
    ++at;
    QPushButton *close = AddButton(box, QStringLiteral("Close"), 0);
    connect(close, &QPushButton::clicked, this, &TArgosControllerFrame::CloseClicked);
    grid->addWidget(close, at / 4, at % 4);
    ++at;
    QPushButton *delay = AddButton(box, QStringLiteral("Change Receive Delay"), 0);
    spinEdit1_ = new QSpinBox(box);
    spinEdit1_->setObjectName(QStringLiteral("SpinEdit1"));
    // Capped at 65535 so the cast to std::uint16_t in the click handler never truncates.
    spinEdit1_->setRange(0, std::numeric_limits<std::uint16_t>::max());
    spinEdit1_->setValue(60);
    connect(delay, &QPushButton::clicked, this,
            [this] { worker_->SetReceiveDelay(static_cast<std::uint16_t>(spinEdit1_->value())); });
    // at/4+1 is 4 here, so the delay button and its spin box share row 4, below Close.
    grid->addWidget(delay, at / 4 + 1, 0);
    grid->addWidget(spinEdit1_, at / 4 + 1, 1);
    return box;
}

QWidget *TArgosControllerFrame::BuildPages()
{
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    struct TPage {
        const char *Caption;
        std::vector<std::pair<const char *, int>> Buttons;
    };
    const TPage pageRows[] = {
        {"Buffer", {{"Calc light", 22}, {"Calc stat", 23}, {"Calc 2min", 21}, {"Convert data", 19}, {"Test surface", 20}}},
        {"Functional Test", {{"Test Nr 4", 3}, {"Test Nr 5", 5}, {"Test Nr 4,5", 4}}},
        {"Basic",
         {{"ClearArticInterruptLines", 30}, {"SetTransparentMode", 32}, {"ReadRxBuffer", 31}, {"Sleep", 29},
          {"ReadInterruptLines", 34}, {"Set1MesRx", 35}, {"ReadINTReg", 36}, {"ArgosRxMode", 33},
          {"Artic version", 24}, {"Size of PXY", 25}, {"SWReset", 28}, {"PowerOn", 7}, {"Argos3TxMode", 27},
          {"Argos2TxMode", 26}, {"ReadTxBuffer", 18}, {"Tx > Artic Tx", 1}, {"Artic Tx Transmit and Sleep", 2}}},
    };
    // Each tab gets its own four-column grid; "Basic", with 17 buttons, fills rows 0 to 3 and puts
    // its last button alone in row 4.
    for (const TPage &row : pageRows) {
        auto *page = new QWidget(pages);
        auto *grid = new QGridLayout(page);
        int at = 0;
        for (const auto &[caption, state] : row.Buttons) {
            grid->addWidget(AddButton(page, QString::fromLatin1(caption), state), at / 4, at % 4);
            ++at;
        }
        pages->addTab(page, QString::fromLatin1(row.Caption));
    }
    return pages;
}

QWidget *TArgosControllerFrame::BuildStatusPanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QHBoxLayout(panel);

    auto *lines = new QGroupBox(QStringLiteral("Interrupt Lines"), panel);
    auto *linesLayout = new QVBoxLayout(lines);
    interruptLine1_ = Shape(lines, QStringLiteral("InterruptLine1"), QStringLiteral("Interrupt 1"));
    interruptLine2_ = Shape(lines, QStringLiteral("InterruptLine2"), QStringLiteral("Interrupt 2"));
    linesLayout->addWidget(interruptLine1_);
    linesLayout->addWidget(interruptLine2_);
    layout->addWidget(lines);

    auto *registerBox = new QGroupBox(QStringLiteral("Register 1"), panel);
    auto *registerLayout = new QVBoxLayout(registerBox);
    register1_ = Shape(registerBox, QStringLiteral("Register1"), QString());
    registerLayout->addWidget(register1_);
    layout->addWidget(registerBox);

    for (int byte = 0; byte < 3; ++byte) {
        auto *group = new QGroupBox(QStringLiteral("Reg INT Byte %1").arg(byte), panel);
        auto *groupLayout = new QVBoxLayout(group);
        for (int bit = 0; bit < 8; ++bit) {
            // Bits are numbered across the three bytes: byte 2, bit 3 gives 19, named "RegInt_19";
            // single digits are zero-padded, so byte 0, bit 5 gives "RegInt_05".
            const int n = byte * 8 + bit;
            QLabel *shape = Shape(group, QStringLiteral("RegInt_%1").arg(n, 2, 10, QLatin1Char('0')),
                                  IntRegBitLabels(byte)[bit]);
            // ShowIntRegByte relies on this same byte*8+bit index to find the label for a bit.
            regInt_[std::size_t(n)] = shape;
            groupLayout->addWidget(shape);
            Light(shape, false);
        }
        layout->addWidget(group);
    }

    auto *filter = new QGroupBox(QStringLiteral("Rx Filter Mode"), panel);
    auto *filterLayout = new QVBoxLayout(filter);
    for (int i = 0; i < 3; ++i) {
        // The three fields show "0" until RxFilterModeChanged reports a value.
        auto *edit = new QLineEdit(QStringLiteral("0"), filter);
        edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        filterEdits_[std::size_t(i)] = edit;
        filterLayout->addWidget(edit);
    }
    layout->addWidget(filter);

    // Starts the remaining indicators unlit; the byte indicators were already set inside the loop.
    Light(interruptLine1_, false);
    Light(interruptLine2_, false);
    Light(register1_, false);
    return panel;
}

void TArgosControllerFrame::Light(QLabel *shape, bool set)
{
    QPalette palette = shape->palette();
    // IndicatorBgr gives the lit or unlit colour as BGR, which FromBgr converts; the label text
    // stays white in both states.
    palette.setColor(QPalette::Window, FromBgr(IndicatorBgr(set)));
    palette.setColor(QPalette::WindowText, Qt::white);
    shape->setPalette(palette);
    // The "lit" property records the state so it can be read back without comparing colours.
    shape->setProperty("lit", set);
}

void TArgosControllerFrame::StopClicked()
{
    // This only asks the worker to stop; the running command finishes on its own and the frame
    // stays open, as the message tells the user.
    worker_->StopCommand();
    ShowKelvaraMessage(QStringLiteral("You pressed Stop\rPlease wait for the last command to finish\r"
                                      "This window will not close itself"),
                       QString(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

void TArgosControllerFrame::CloseClicked()
{
    // deleteLater defers deletion to the event loop, so the click handler returns before the
    // button and the frame are destroyed; the destructor then re-enables the recorder menu.
    hide();
    deleteLater();
}

void TArgosControllerFrame::InterruptLinesChanged()
{
    // Both lines are read here, on the caller's thread, and copied into the posted call, which
    // only touches the labels.
    const bool line1 = report_.InterruptLineSet(InterruptLine1);
    const bool line2 = report_.InterruptLineSet(InterruptLine2);
    QMetaObject::invokeMethod(
        this, [this, line1, line2] {
            Light(interruptLine1_, line1);
            Light(interruptLine2_, line2);
        },
        Qt::QueuedConnection);
}

void TArgosControllerFrame::ArticStatusChanged(int index, bool)
{
    // Only register index 0 has an indicator; the passed flag goes unused, and the state is read
    // again from report_.
    if (index != 0)
        return;
    const bool zero = report_.ArticStatusZero();
    QMetaObject::invokeMethod(this, [this, zero] { Light(register1_, zero); }, Qt::QueuedConnection);
}

void TArgosControllerFrame::IntRegChanged(int index, std::uint8_t value)
{
    // index and value are copied into the posted call; ShowIntRegByte drops indices outside 0 to
    // 2.
    QMetaObject::invokeMethod(this, [this, index, value] { ShowIntRegByte(index, value); }, Qt::QueuedConnection);
}

void TArgosControllerFrame::RxFilterModeChanged(int index, std::uint8_t value)
{
    QMetaObject::invokeMethod(
        this, [this, index, value] {
            // Indices outside the three fields are dropped.
            if (index >= 0 && index < 3)
                filterEdits_[std::size_t(index)]->setText(QString::number(value));
        },
        Qt::QueuedConnection);
}

void TArgosControllerFrame::ShowIntRegByte(int index, std::uint8_t value)
{
    if (index < 0 || index > 2)
        return;
    // Bit i of value drives label index*8+i: index 1 with value 0x05 lights labels 8 and 10 and
    // clears 9 and 11 to 15.
    for (int bit = 0; bit < 8; ++bit)
        Light(regInt_[std::size_t(index * 8 + bit)], (value >> bit & 1) != 0);
}

void TArgosControllerFrame::ShowNewCommandLines()
{
    for (const QString &line : log_.TakeNewCommandLines())
        memo1_->appendPlainText(line);
}

void TArgosControllerFrame::ShowNewReportTexts()
{
    const QStringList lines = log_.TakeNewReportTexts();
    // Empty when an earlier call already took the lines, in which case neither the memo nor the
    // file is touched.
    if (lines.isEmpty())
        return;
    for (const QString &line : lines)
        memo2_->appendPlainText(line);
    QString error;
    // Each batch is appended to "Test buffer.txt", located through TelemetryWorkFile, right after
    // it is shown; a successful append re-arms the failure message.
    if (AppendReportFile(TelemetryWorkFile(QStringLiteral("Test buffer.txt")), lines, &error)) {
        reportFileFailTold_ = false;
    } else if (!reportFileFailTold_) {
        reportFileFailTold_ = true;
        ShowLoggedFailure(error, QStringLiteral("File Error"));
    }
}

TArgosControllerFrame *CreateArgosControllerFrame(QMainWindow *mainWindow, QMenu *recorderMenu)
{
    auto *frame = new TArgosControllerFrame(mainWindow, recorderMenu);
    // Docked at the left, the only area that setAllowedAreas permits.
    mainWindow->addDockWidget(Qt::LeftDockWidgetArea, frame);
    if (recorderMenu)
        recorderMenu->setEnabled(false);
    frame->show();
    return frame;
}

} // namespace pelagon
