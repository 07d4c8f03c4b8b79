#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace pelagon {

enum class TCheckState { Unticked, Ticked, Grayed };

// One offered file of the selection dialog.
struct tFileCheckBox {
    QString FileName;     // the listed name before the first "?"
    QString Extra;        // "?" and the rest, or empty
    double Date = 0.0;    // handed back as the download tag
    std::int32_t Size = 0;
    QStringList Dependencies;
    bool Checked = false;
    bool Enabled = true;
    QString Caption() const;
};

// One update source: a header over its files.
struct TCheckGroup {
    QString Caption;
    TCheckState Header = TCheckState::Unticked;
    std::vector<tFileCheckBox> Files;

    bool HasChecked() const { return Header != TCheckState::Unticked; }
    int CheckedCount() const;
    std::int64_t CheckedSize() const;
    int FileCount() const { return static_cast<int>(Files.size()); }
    void UpdateHeader();
};

// The selection of the update dialog, free of widgets: groups in order of
// addition (group i is update source i). Ticking a file ticks and locks the
// files it depends on in every group; unticking unlocks them and leaves them
// ticked.
class TUpdateCheckTree {
public:
    void AddGroup(const QString &caption);
    void AddFile(const QString &name, double date, const QStringList &dependencies, std::int32_t size);
    void Clear() { groups_.clear(); }

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    const TCheckGroup &GetGroup(int i) const { return groups_.at(static_cast<std::size_t>(i)); }
    int FileCount() const;
    int CheckedCount() const;
    std::int64_t CheckedSize() const;

    // The user clicked a file box (its tick already toggled to checked).
    void FileClick(int group, int file, bool checked);
    // The user clicked a group header: every enabled file takes the new tick.
    void HeaderClick(int group, bool checked);

private:
    void ApplyDependencies(const tFileCheckBox &box);
    void UpdateHeaders();

    std::vector<TCheckGroup> groups_;
};

} // namespace pelagon
