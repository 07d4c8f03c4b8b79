#pragma once

#include "shell/type_change/select_recorder_type.h"

#include <QDialog>

class QComboBox;

namespace pelagon {

// "Select Recorder Type": a thin view over TNewRecState.
class TNewRecForm : public QDialog {
public:
    explicit TNewRecForm(QWidget *parent = nullptr);

    void Load(const TNewRecState &state);
    void StoreInto(TNewRecState &state) const;

    QComboBox *RecorderCombo = nullptr;
};

// Offers the types with type preselected; true on OK, type then the choice.
bool ExecuteNewRecForm(const std::vector<TLoggerType> &types, TLoggerType &type, QWidget *parent);

} // namespace pelagon
