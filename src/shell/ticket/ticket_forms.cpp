/*
 * Builds the support-ticket dialogs and drives the ticket flow. SubmitTicket takes a screenshot
 * and the system information, shows TComposeTicketForm filled by PrepareComposeTicket, and saves
 * the name and email back. It then runs TTicketThread while the modal TStatusDebugForm shows its
 * progress. The thread's messages reach the status form as queued calls on the application object,
 * and that form's result decides whether the thread is aborted and which box follows.
 * TTicketKeyFilter turns F1 and Print Screen releases into queued, guarded calls; SaveScreenshot
 * stores a JPEG in the data folder's Screenshots.
 */
#include "shell/ticket/ticket_forms.h"

#include "core/services/guarded_call.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/application_lifetime.h"
#include "platform/app_paths.h"
#include "platform/file_writer.h"
#include "shell/registry_values.h"
#include "shell/shell_state.h"
#include "shell/ticket/system_info.h"
#include "shell/ticket/ticket_thread.h"
#include "shell/update/update_settings.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pelagon {

// The widgets are built once here; Execute refills them each time the form is reused.
TComposeTicketForm::TComposeTicketForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Submit Ticket"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    NameTxt = new QLineEdit(this);
    EmailTxt = new QLineEdit(this);
    CategoryCbo = new QComboBox(this);
    CategoryCbo->addItems(TicketCategories);
    form->addRow(QStringLiteral("Name"), NameTxt);
    form->addRow(QStringLiteral("Email"), EmailTxt);
    form->addRow(QStringLiteral("Category"), CategoryCbo);
    layout->addLayout(form);
    auto *recorder = new QGroupBox(QStringLiteral("Include Recorder Data"), this);
    auto *recorderLayout = new QVBoxLayout(recorder);
    // The button order is the value of RecorderData and the index into RecorderDataAllowed: 0
    // none, 1 current, 2 all.
    const char *const choices[] = {"None", "Current Recorder Sequence", "All Recorder Sequences"};
    for (int i = 0; i < 3; ++i) {
        RecorderDataRdo[i] = new QRadioButton(QString::fromLatin1(choices[i]), recorder);
        recorderLayout->addWidget(RecorderDataRdo[i]);
    }
    layout->addWidget(recorder);
    auto *pages = new QTabWidget(this);
    auto *message = new QWidget(pages);
    auto *messageLayout = new QFormLayout(message);
    MessageSubjectTxt = new QLineEdit(message);
    MessageDescriptionTxt = new QPlainTextEdit(message);
    messageLayout->addRow(QStringLiteral("Subject"), MessageSubjectTxt);
    messageLayout->addRow(MessageDescriptionTxt);
    pages->addTab(message, QStringLiteral("Message"));
    auto *images = new QWidget(pages);
    auto *imagesLayout = new QVBoxLayout(images);
    ImagesFileLst = new QListWidget(images);
    auto *addImages = new QPushButton(QStringLiteral("Add Images"), images);
    imagesLayout->addWidget(ImagesFileLst);
    imagesLayout->addWidget(addImages);
    pages->addTab(images, QStringLiteral("Images (screenshots)"));
    auto *files = new QWidget(pages);
    auto *filesLayout = new QVBoxLayout(files);
    OtherFilesLst = new QListWidget(files);
    auto *addFiles = new QPushButton(QStringLiteral("Add Files"), files);
    auto *other = new QGroupBox(QStringLiteral("Other Data"), files);
    auto *otherLayout = new QVBoxLayout(other);
    // Read maps these boxes in order to IncludeLog, IncludeScreenshot, IncludeSystemInfo and
    // IncludeIni.
    const char *const data[] = {"Application Log Files", "Application Screenshot", "System Information", "INI Files"};
    for (int i = 0; i < 4; ++i) {
        IncludeChk[i] = new QCheckBox(QString::fromLatin1(data[i]), other);
        otherLayout->addWidget(IncludeChk[i]);
    }
    filesLayout->addWidget(OtherFilesLst);
    filesLayout->addWidget(addFiles);
    filesLayout->addWidget(other);
    pages->addTab(files, QStringLiteral("Other Files"));
    layout->addWidget(pages);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes through the overridden accept, so empty required fields keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TComposeTicketForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The file lists in state_ are kept row for row in step with their list widgets.
    connect(addImages, &QPushButton::clicked, this, [this] { AddFiles(ImagesFileLst, state_.Images, true); });
    connect(addFiles, &QPushButton::clicked, this, [this] { AddFiles(OtherFilesLst, state_.Files, false); });
    // A click on an item removes it.
    for (QListWidget *list : {ImagesFileLst, OtherFilesLst}) {
        connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem *item) {
            // The clicked row is also the file's index in the matching list, because a row is
            // added only when AddUnique appends.
            QStringList &files = list == ImagesFileLst ? state_.Images : state_.Files;
            // The row is read before the item is deleted, since row() needs the item still in the
            // widget.
            files.removeAt(list->row(item));
            delete item;
        });
    }
}

void TComposeTicketForm::AddFiles(QListWidget *list, QStringList &files, bool images)
{
    // Images start in the Screenshots folder, which is created first so the dialog can open it;
    // other files start in the data folder.
    const QString folder = images ? DataFolder() + QStringLiteral("/Screenshots") : DataFolder();
    if (images)
        EnsureFolder(folder);
    const QStringList chosen = QFileDialog::getOpenFileNames(this, QString(), folder, images ? QString() : QStringLiteral("All Files (*)"));
    for (const QString &file : chosen) {
        // A caption is shown only when the file was accepted, which keeps widget rows and list
        // entries aligned. A cancelled dialog adds nothing.
        if (TComposeTicketState::AddUnique(files, file))
            list->addItem(TicketFileCaption(file));
    }
}

// Only widget values are copied; Images and Files already live in state_.
void TComposeTicketForm::Read(TComposeTicketState &state) const
{
    state.Name = NameTxt->text();
    state.Email = EmailTxt->text();
    state.Category = CategoryCbo->currentIndex();
    for (int i = 0; i < 3; ++i) {
        // If no button is checked, RecorderData keeps its earlier value.
        if (RecorderDataRdo[i]->isChecked())
            state.RecorderData = i;
    }
    state.Subject = MessageSubjectTxt->text();
    state.Description = MessageDescriptionTxt->toPlainText().replace(QLatin1Char('\n'), QLatin1Char('\r'));
    state.IncludeLog = IncludeChk[0]->isChecked();
    state.IncludeScreenshot = IncludeChk[1]->isChecked();
    state.IncludeSystemInfo = IncludeChk[2]->isChecked();
    state.IncludeIni = IncludeChk[3]->isChecked();
}

void TComposeTicketForm::accept()
{
    // The check runs on a copy, so an OK that is refused leaves state_ as it was.
    TComposeTicketState entered = state_;
    Read(entered);
    const std::array<bool, 3> empty = entered.EmptyFields();
    QLineEdit *const boxes[] = {NameTxt, EmailTxt, MessageSubjectTxt};
    // Each box's red mark is set or cleared on every try.
    for (int i = 0; i < 3; ++i)
        boxes[i]->setStyleSheet(empty[static_cast<std::size_t>(i)] ? QStringLiteral("background-color: red;") : QString());
    if (!entered.IsValid()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Fields marked in red cannot be empty!"));
        return;
    }
    QDialog::accept();
}

bool TComposeTicketForm::Execute(TComposeTicketState &state)
{
    // The list widgets start empty, so the given state is expected to carry no files, as
    // PrepareComposeTicket leaves it.
    state_ = state;
    NameTxt->setText(state.Name);
    EmailTxt->setText(state.Email);
    // A category of -1 shows as the first entry.
    CategoryCbo->setCurrentIndex(std::max(state.Category, 0));
    for (int i = 0; i < 3; ++i) {
        // Disabled choices cannot be picked; the one checked is state.RecorderData.
        RecorderDataRdo[i]->setEnabled(state.RecorderDataAllowed[static_cast<std::size_t>(i)]);
        RecorderDataRdo[i]->setChecked(state.RecorderData == i);
    }
    MessageSubjectTxt->setText(state.Subject);
    MessageDescriptionTxt->setPlainText(state.Description);
    ImagesFileLst->clear();
    OtherFilesLst->clear();
    // The include boxes start all checked, whatever flags the state holds.
    for (QCheckBox *box : IncludeChk)
        box->setChecked(true);
    for (QLineEdit *box : {NameTxt, EmailTxt, MessageSubjectTxt})
        box->setStyleSheet(QString());
    NameTxt->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    // Only after acceptance are the widgets read back and the result given to the caller.
    Read(state_);
    state = state_;
    return true;
}

TStatusDebugForm::TStatusDebugForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Submitting Ticket"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Initializing"), this);
    ProgressBar1 = new QProgressBar(this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Cancel ends the dialog with 2; SubmitTicket treats any result above 1 as an abort.
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(cancel);
    ShowProgress();
}

void TStatusDebugForm::ShowProgress()
{
    // The bar works in permille so that a large body fits its int range.
    ProgressBar1->setMaximum(1000);
    // For a position of 250 in a maximum of 1000, the bar shows 250. A position past the maximum
    // is clamped to 1000.
    ProgressBar1->setValue(maximum_ > 0 ? static_cast<int>(std::min<std::int64_t>(position_ * 1000 / maximum_, 1000)) : 0);
}

void TStatusDebugForm::HandleThreadMessage(int kind, std::int64_t value)
{
    static const char *const states[] = {"", "Compressing Data", "Connecting", "Transmitting Data", "Waiting For Reply"};
    // Kind 0 ends the dialog with the value as its result. Kinds 1 to 4 start a phase with its
    // total, and kind 5 adds progress. Other kinds only redraw.
    if (kind == 0) {
        done(static_cast<int>(value));
        return;
    }
    if (kind >= 1 && kind <= 4) {
        Label1->setText(QString::fromLatin1(states[kind]));
        // A total of at least 1 keeps the divisor in ShowProgress from being zero.
        maximum_ = std::max<std::int64_t>(value, 1);
        position_ = 0;
    } else if (kind == 5) {
        position_ += value;
    }
    ShowProgress();
}

QByteArray ScreenshotJpeg()
{
    QByteArray bytes;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return bytes;
    // Window 0 grabs the whole primary screen. If there is no screen or saving fails, the result
    // is empty.
    const QPixmap shot = screen->grabWindow(0);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    shot.save(&buffer, "JPG");
    return bytes;
}

void SaveScreenshot(QWidget *parent)
{
    // The capture happens before the name prompt, so the prompt is not in the picture.
    const QByteArray jpeg = ScreenshotJpeg();
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, QStringLiteral("Screenshot"), QStringLiteral("Set filename"),
                                                 QLineEdit::Normal, QString(), &ok);
    // Only the base name counts, so that the file stays in its folder.
    const QString base = QFileInfo(answer.trimmed()).completeBaseName();
    // Nothing is saved on cancel, a blank name or a failed capture.
    if (!ok || base.isEmpty() || jpeg.isEmpty())
        return;
    const QString folder = DataFolder() + QStringLiteral("/Screenshots");
    QString error;
    // An answer of "sub/shot.png" gives base "shot" and the file Screenshots/shot.JPG.
    const QString file = folder + QLatin1Char('/') + base + QStringLiteral(".JPG");
    // A failure to create the folder or write the file is shown and logged with its error text.
    if (!EnsureFolder(folder, &error) || !WriteWholeFile(file, jpeg, &error))
        ShowLoggedFailure(error, QStringLiteral("Screenshot"), MB_OK | MB_ICONWARNING);
}

void SubmitTicket(QWidget *parent)
{
    // The static flag stops re-entry and is cleared on every return path.
    static bool running = false;
    if (running)
        return; // F1 while a ticket is being composed or sent
    running = true;
    // Both are taken before the form opens, so they show the program as it was when the ticket was
    // asked for.
    const QByteArray jpeg = ScreenshotJpeg();
    const QByteArray systemInfo = WriteSystemInfo(CurrentSystemInfoFacts());
    const TCurrentLogger &logger = Core().CurrentLogger;
    TComposeTicketState state = PrepareComposeTicket(AllowedRecorderData(logger.NotConnected, logger.HasSeqNumber()),
                                                     Shell().RegistryValues.SupportName, Shell().RegistryValues.SupportEmail);
    // The form is kept in a static guarded pointer across calls.
    static QPointer<TComposeTicketForm> form;
    ApplicationInstance(form, [parent] { return new TComposeTicketForm(parent); });
    if (!form->Execute(state)) {
        running = false;
        return;
    }
    // Name and email are saved only after the form has been accepted.
    Shell().RegistryValues.SupportName = state.Name;
    Shell().RegistryValues.SupportEmail = state.Email;
    SaveRegistryValues();

    const TTicket ticket = state.ToTicket();
    TTicketSources sources;
    sources.LogFolder = LogFolder();
    sources.SettingsFiles = {RegistryFileName(), Shell().ProgramSettingsFile};
    sources.RecorderIniFolder = Core().DataDirectory;
    sources.DataPath = MainWindow().GetDataPath();
    sources.RecorderId = logger.RecorderID;
    sources.SequenceNumber = QString::number(logger.SeqNumber);

    TStatusDebugForm status(parent);
    // The guarded pointer lets messages queued after the status form is gone be dropped.
    QPointer<TStatusDebugForm> guarded(&status);
    TTicketThread thread(ticket, CollectTicketFiles(ticket, sources), systemInfo, jpeg, SupportHost(), SupportPort(),
                         [guarded](int kind, std::int64_t value) {
                             QMetaObject::invokeMethod(
                                 qApp, [guarded, kind, value] {
                                     if (guarded)
                                         guarded->HandleThreadMessage(kind, value);
                                 },
                                 Qt::QueuedConnection);
                         });
    thread.Start();
    int result = status.exec();
    // Result 1 means the ticket was sent. Anything above 1, such as Cancel's 2, aborts the thread.
    if (result > 1)
        thread.Abort();
    // The wait comes before the thread and the status form leave scope.
    thread.Wait();
    if (result == 1) {
        QMessageBox::information(parent, QStringLiteral("Submit Ticket"),
                                 QStringLiteral("We have received your ticket request.\nA notification has been sent to your email"));
    } else {
        // On failure or cancel the ticket is kept as ticket.zip in the data folder. The note
        // decides whether an information box or a warning is shown.
        const TUnsentTicketNote note =
            KeepUnsentTicket(thread, result > 1, DataFolder() + QStringLiteral("/ticket.zip"), SupportMailTo());
        if (note.Canceled && note.Saved)
            QMessageBox::information(parent, QStringLiteral("Submit Ticket"), note.Text);
        else
            ShowLoggedFailure(note.Text, QStringLiteral("Submit Ticket"), MB_OK | MB_ICONWARNING);
    }
    running = false;
}

TTicketKeyFilter::TTicketKeyFilter(QObject *parent, std::function<void()> onF1, std::function<void()> onPrintScreen)
    : QObject(parent), onF1_(std::move(onF1)), onPrintScreen_(std::move(onPrintScreen))
{
}

bool TTicketKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Only key releases to widgets are looked at, and the filter never consumes an event.
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // One key event visits the focus widget and then its parents: it is
    // taken once.
    if (key->isAutoRepeat() || (key->timestamp() == lastTimestamp_ && key->key() == lastKey_))
        return false;
    const std::function<void()> *handler =
        key->key() == Qt::Key_F1 ? &onF1_ : (key->key() == Qt::Key_Print ? &onPrintScreen_ : nullptr);
    if (!handler || !*handler)
        return false;
    // The event is remembered only when a handler takes it.
    lastTimestamp_ = key->timestamp();
    lastKey_ = key->key();
    // The handler is queued so it runs after the key event has been delivered, wrapped by Guarded
    // under the label "Ticket".
    QMetaObject::invokeMethod(this, Guarded(QStringLiteral("Ticket"), *handler), Qt::QueuedConnection);
    return false;
}

} // namespace pelagon
