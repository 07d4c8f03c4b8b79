/*
 * Two dialogs for chart look templates: TChartTemplateSaveDialog1 asks for a new template's
 * description, and TGMTChartTemplates lists the templates of one folder and saves, loads or
 * deletes them. Prepare must run before any button is used, because it sets chart_ and folder_,
 * which every later step dereferences. Each change to the folder goes through Refresh, which
 * refills the list and, through SelectionChanged, sets the Load and Delete buttons, the
 * description label and prefix_. Execute runs the dialog modally, hands prefix_ back to the caller
 * and replots the chart.
 */
#include "charts/widgets/chart_templates_dialog.h"

#include "charts/widgets/data_chart.h"
#include "core/services/message_box.h"
#include "platform/app_paths.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace pelagon {

TChartTemplateSaveDialog1::TChartTemplateSaveDialog1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChartTemplateSaveDialog1"));
    setWindowTitle(QStringLiteral("Save Template Dialog"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Template Description"), this);
    auto *inner = new QVBoxLayout(group);
    nameLabel_ = new QLabel(group);
    inner->addWidget(nameLabel_);
    inner->addWidget(new QLabel(QStringLiteral("Description:"), group));
    edit_ = new QLineEdit(group);
    edit_->setObjectName(QStringLiteral("DescriptionEdit"));
    inner->addWidget(edit_);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The edit is cleared so each save starts with an empty description, not the one typed for the
// last save.
void TChartTemplateSaveDialog1::Prepare(const QString &templateName)
{
    nameLabel_->setText(QStringLiteral("Template: ") + templateName);
    edit_->clear();
}

// Modal; Prepare runs first so the label names the template about to be saved.
bool TChartTemplateSaveDialog1::Execute(const QString &templateName)
{
    Prepare(templateName);
    return exec() == QDialog::Accepted;
}

QString TChartTemplateSaveDialog1::Description() const
{
    return edit_->text();
}

TGMTChartTemplates::TGMTChartTemplates(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GMTChartTemplates"));
    setWindowTitle(QStringLiteral("Chart Graphical Templates"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Available Templates"), this);
    auto *inner = new QVBoxLayout(group);
    list_ = new QListWidget(group);
    list_->setObjectName(QStringLiteral("TemplateListBox"));
    inner->addWidget(list_);
    description_ = new QLabel(QStringLiteral("Description: "), group);
    description_->setObjectName(QStringLiteral("DescriptionLabel"));
    inner->addWidget(description_);
    layout->addWidget(group);
    auto *buttons = new QHBoxLayout;
    auto *save = new QPushButton(QStringLiteral("Save"), this);
    load_ = new QPushButton(QStringLiteral("Load"), this);
    load_->setToolTip(QStringLiteral("Loads the selected template"));
    delete_ = new QPushButton(QStringLiteral("Delete"), this);
    delete_->setToolTip(QStringLiteral("Deletes the selected template"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton *button : {save, load_, delete_, close})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // One save dialog serves every save. Save takes a callback, so tests can supply a description
    // without this modal dialog.
    saveDialog_ = new TChartTemplateSaveDialog1(this);
    connect(save, &QPushButton::clicked, this, [this] {
        Save([this](const QString &name, QString &description) {
            if (!saveDialog_->Execute(name))
                return false;
            description = saveDialog_->Description();
            return true;
        });
    });
    connect(load_, &QPushButton::clicked, this, [this] { Load(); });
    connect(delete_, &QPushButton::clicked, this, [this] { Delete(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
}

QString TGMTChartTemplates::DefaultFolder()
{
    // The program's folder is read-only: templates live with the user's data.
    return QDir(DataFolder()).filePath(QStringLiteral("Templates/GMT"));
}

// Each call replaces folder_ with one built from recorderType and columnCount, so a later run can
// show another set of templates. When Ensure fails, the error is shown and false is returned, and
// the list is left as it was.
bool TGMTChartTemplates::Prepare(TDataChart &chart, int recorderType, const QString &timeTitlePrefix, int columnCount,
                                 const QString &folder)
{
    chart_ = &chart;
    prefix_ = timeTitlePrefix;
    // An empty folder argument means DefaultFolder().
    folder_.emplace(folder.isEmpty() ? DefaultFolder() : folder, recorderType, columnCount);
    QString error;
    if (!folder_->Ensure(error)) {
        ShowLoggedFailure(error, QString(), MB_OK | MB_ICONSTOP);
        return false;
    }
    list_->clearSelection();
    Refresh();
    return true;
}

void TGMTChartTemplates::Execute(TDataChart &chart, int recorderType, QString &timeTitlePrefix, int columnCount,
                                 const QString &folder)
{
    if (!Prepare(chart, recorderType, timeTitlePrefix, columnCount, folder))
        return;
    exec();
    // The prefix comes back even when the dialog was only closed: selecting a template already put
    // that template's own prefix into prefix_, if it had one.
    timeTitlePrefix = prefix_;
    chart.Plot()->replot();
}

void TGMTChartTemplates::Refresh()
{
    list_->clear();
    list_->addItems(folder_->List());
    SelectionChanged();
}

QString TGMTChartTemplates::Selected() const
{
    const QList<QListWidgetItem *> items = list_->selectedItems();
    // Only the first selected item counts. An empty string means no selection, and callers then do
    // nothing.
    return items.isEmpty() ? QString() : items.front()->text();
}

void TGMTChartTemplates::Select(const QString &templateName)
{
    // A name that is not in the list leaves the selection unchanged. A selection made here reaches
    // SelectionChanged through the signal connected in the constructor.
    const QList<QListWidgetItem *> items = list_->findItems(templateName, Qt::MatchExactly);
    if (!items.isEmpty())
        items.front()->setSelected(true);
}

QString TGMTChartTemplates::DescriptionText() const
{
    return description_->text();
}

void TGMTChartTemplates::SelectionChanged()
{
    const QString name = Selected();
    load_->setEnabled(!name.isEmpty());
    delete_->setEnabled(!name.isEmpty());
    if (name.isEmpty()) {
        description_->setText(QStringLiteral("Description: "));
        return;
    }
    // A description that could not be read is still shown: its error is reported, then whatever
    // Text it holds goes into the label.
    const TChartTemplateFolder::TDescription description = folder_->Description(name);
    if (!description.Error.isEmpty())
        ShowLoggedFailure(description.Error, QString(), MB_OK | MB_ICONSTOP);
    description_->setText(QStringLiteral("Description: ") + description.Text);
    // A template without a stored prefix leaves prefix_ unchanged, so the prefix is that of the
    // last selected template that had one.
    if (description.TimeTitlePrefix)
        prefix_ = *description.TimeTitlePrefix;
}

void TGMTChartTemplates::Save(const std::function<bool(const QString &, QString &)> &describe)
{
    // The name is chosen before the user is asked, so the save dialog can show it.
    const QString name = folder_->NextName();
    QString description;
    // Cancelling leaves both the folder and the list untouched.
    if (!describe(name, description))
        return;
    QString error;
    // The chart's current look is saved together with prefix_.
    if (!folder_->Save(name, chart_->Look(), description, prefix_, error))
        ShowLoggedFailure(error, QString(), MB_OK | MB_ICONSTOP);
    // The list is refilled even after a failed save.
    Refresh();
}

void TGMTChartTemplates::Load()
{
    const QString name = Selected();
    if (name.isEmpty())
        return;
    QString error;
    const std::optional<TChartLook> look = folder_->Load(name, error);
    if (!look) {
        ShowLoggedFailure(error, QString(), MB_OK | MB_ICONSTOP);
        return;
    }
    // The zoom is undone before the look is applied, so the chart returns to its full view.
    chart_->UndoZoom();
    chart_->ApplyLook(*look);
}

void TGMTChartTemplates::Delete()
{
    const QString name = Selected();
    if (name.isEmpty())
        return;
    if (ShowKelvaraMessage(QStringLiteral("Are you sure you want to delete ") + name + QStringLiteral(" ?"), QString(),
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Delete returns one message per failure, and each is shown as a warning. The list is
    // refreshed in any case.
    for (const QString &failure : folder_->Delete(name))
        ShowLoggedFailure(failure, QString(), MB_OK | MB_ICONWARNING);
    Refresh();
}

} // namespace pelagon
