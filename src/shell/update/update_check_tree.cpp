/*
 * Keeps the tick state of the update dialog's files without any widgets. Files sit in groups;
 * after every change each group's header is derived from its files again. Ticking a file ticks and
 * locks the files its Dependencies name. Counts and sizes are summed on demand, not stored.
 */
#include "shell/update/update_check_tree.h"

#include "shell/update/multi_downloader.h"

namespace pelagon {

QString tFileCheckBox::Caption() const
{
    // The caption shows FileName only, never Extra, then the scaled size and "B".
    return FileName + QStringLiteral(" (") + FormatScaledValue(Size) + QStringLiteral("B)");
}

int TCheckGroup::CheckedCount() const
{
    int count = 0;
    for (const tFileCheckBox &box : Files)
        count += box.Checked ? 1 : 0;
    return count;
}

std::int64_t TCheckGroup::CheckedSize() const
{
    std::int64_t size = 0;
    for (const tFileCheckBox &box : Files)
        size += box.Checked ? box.Size : 0;
    return size;
}

void TCheckGroup::UpdateHeader()
{
    const int checked = CheckedCount();
    // With 3 files, 1 ticked gives Grayed and 3 give Ticked; an empty group, with 0 ticked, is
    // Unticked.
    Header = checked == 0 ? TCheckState::Unticked
                          : (checked == FileCount() ? TCheckState::Ticked : TCheckState::Grayed);
}

void TUpdateCheckTree::AddGroup(const QString &caption)
{
    groups_.push_back({caption.trimmed(), TCheckState::Unticked, {}});
}

void TUpdateCheckTree::AddFile(const QString &name, double date, const QStringList &dependencies, std::int32_t size)
{
    // A file added before any group gets an untitled group, so every file belongs to one.
    if (groups_.empty())
        AddGroup(QString());
    tFileCheckBox box;
    const QString trimmed = name.trimmed();
    // Splits at the first "?": "tool.zip?v=2" gives FileName "tool.zip" and Extra "?v=2";
    // dependencies match FileName only.
    const qsizetype question = trimmed.indexOf(QLatin1Char('?'));
    box.FileName = question < 0 ? trimmed : trimmed.left(question);
    box.Extra = question < 0 ? QString() : trimmed.mid(question);
    box.Date = date;
    box.Size = size;
    box.Dependencies = dependencies;
    // A box starts ticked exactly when it has dependencies.
    box.Checked = !dependencies.isEmpty();
    groups_.back().Files.push_back(box);
    // A box that starts ticked locks what it needs at once, as a click would.
    if (box.Checked)
        ApplyDependencies(box);
    UpdateHeaders();
}

int TUpdateCheckTree::FileCount() const
{
    int count = 0;
    for (const TCheckGroup &group : groups_)
        count += group.FileCount();
    return count;
}

int TUpdateCheckTree::CheckedCount() const
{
    int count = 0;
    for (const TCheckGroup &group : groups_)
        count += group.CheckedCount();
    return count;
}

std::int64_t TUpdateCheckTree::CheckedSize() const
{
    std::int64_t size = 0;
    for (const TCheckGroup &group : groups_)
        size += group.CheckedSize();
    return size;
}

void TUpdateCheckTree::ApplyDependencies(const tFileCheckBox &box)
{
    // Matches by FileName across every group, one level deep: the dependencies of a dependency are
    // not followed. When box is ticked, each match is ticked and disabled; when unticked, matches
    // are only enabled again and keep their tick.
    for (const QString &dependency : box.Dependencies) {
        for (TCheckGroup &group : groups_) {
            for (tFileCheckBox &other : group.Files) {
                if (other.FileName != dependency)
                    continue;
                if (box.Checked)
                    other.Checked = true;
                other.Enabled = !box.Checked;
            }
        }
    }
}

void TUpdateCheckTree::UpdateHeaders()
{
    for (TCheckGroup &group : groups_)
        group.UpdateHeader();
}

void TUpdateCheckTree::FileClick(int group, int file, bool checked)
{
    tFileCheckBox &box = groups_.at(static_cast<std::size_t>(group)).Files.at(static_cast<std::size_t>(file));
    // A locked box ignores clicks, so it stays ticked while a file that needs it is ticked.
    if (!box.Enabled)
        return;
    box.Checked = checked;
    ApplyDependencies(box);
    UpdateHeaders();
}

void TUpdateCheckTree::HeaderClick(int group, bool checked)
{
    TCheckGroup &target = groups_.at(static_cast<std::size_t>(group));
    // Disabled boxes keep their tick; ApplyDependencies runs for each changed box in group order.
    for (tFileCheckBox &box : target.Files) {
        if (box.Enabled) {
            box.Checked = checked;
            ApplyDependencies(box);
        }
    }
    UpdateHeaders();
}

} // namespace pelagon
