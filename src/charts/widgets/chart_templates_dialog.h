#pragma once

#include "charts/templates/chart_template.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pelagon {

class TDataChart;

// Asks for the description of a new template.
class TChartTemplateSaveDialog1 : public QDialog {
    Q_OBJECT

public:
    explicit TChartTemplateSaveDialog1(QWidget *parent = nullptr);

    // Shows the dialog for templateName; true when confirmed with OK.
    bool Execute(const QString &templateName);
    // Sets the dialog up without showing it (tests).
    void Prepare(const QString &templateName);
    QString Description() const;
    QLineEdit *DescriptionEdit() const { return edit_; }

private:
    QLabel *nameLabel_ = nullptr;
    QLineEdit *edit_ = nullptr;
};

// The templates of a chart's recorder type and column count: save the
// chart's look, apply a saved one, delete one.
class TGMTChartTemplates : public QDialog {
    Q_OBJECT

public:
    explicit TGMTChartTemplates(QWidget *parent = nullptr);

    // Runs the dialog for chart; timeTitlePrefix comes back as the selected
    // template's. The folder is the program's template folder unless given.
    void Execute(TDataChart &chart, int recorderType, QString &timeTitlePrefix, int columnCount,
                 const QString &folder = {});

    // The steps of Execute and the buttons, callable from tests.
    bool Prepare(TDataChart &chart, int recorderType, const QString &timeTitlePrefix, int columnCount,
                 const QString &folder = {});
    QString TimeTitlePrefix() const { return prefix_; }
    void Select(const QString &templateName);
    // Save with the description asked by describe (false: cancelled).
    void Save(const std::function<bool(const QString &name, QString &description)> &describe);
    void Load();
    void Delete();
    QListWidget *List() const { return list_; }
    QString DescriptionText() const;

    // The program's template folder.
    static QString DefaultFolder();

private:
    void Refresh();
    void SelectionChanged();
    QString Selected() const;

    TDataChart *chart_ = nullptr;
    std::optional<TChartTemplateFolder> folder_;
    QString prefix_;
    QListWidget *list_ = nullptr;
    QLabel *description_ = nullptr;
    QPushButton *load_ = nullptr;
    QPushButton *delete_ = nullptr;
    TChartTemplateSaveDialog1 *saveDialog_ = nullptr;
};

} // namespace pelagon
