#pragma once

// The restore's decisions (PlanRestore, platform/step_engine.h) tried on a
// model of the files instead of the files: what stands under each name of a
// recorded set comes from the fuzzer's bytes, the plan's steps are carried
// out on the model, and the model must show what the restore promises:
// nothing it does not know by its identity is ever removed or replaced, no
// step touches a name outside the folder or one whose link leads elsewhere,
// at stage Keep no name loses its file, the older set given back is the
// older set, the new set completed is the new set, and a file of the set is
// destroyed only when the set it belongs to is the one given up. No file is
// written, so an input costs microseconds.
#include "platform/step_engine.h"
#include "record_reads_back.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <map>
#include <optional>

namespace pelagon::fuzz {

// What stands under one name of the model.
struct TModelNode {
    quint64 Inode = 0;
    qint64 Size = 0;
    bool Folder = false;
};

class TModelBytes {
public:
    explicit TModelBytes(QByteArrayView bytes) : bytes_(bytes) {}
    quint8 Next() { return at_ < bytes_.size() ? static_cast<quint8>(bytes_[at_++]) : 0; }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

inline void CheckRestorePlan(const char *target, const TStepSet &set, QByteArrayView factBytes)
{
    const auto check = [target](bool condition, const char *what) { CheckRecord(condition, target, what); };
    TModelBytes bytes(factBytes);
    std::map<QString, TModelNode> model;
    quint64 otherInode = 1ull << 62;
    // What stands under a name: chosen from the bytes among what the record
    // knows of the file and something it does not.
    const auto place = [&](const QString &path, quint8 choice, const TStepFile &file, bool older, bool newer) {
        if (model.contains(path))
            return;
        const bool folder = (choice & 0x80) != 0;
        switch (choice % 5) {
        case 1:
            if (older && file.OlderInode)
                model[path] = {*file.OlderInode, 7, folder};
            break;
        case 2:
            if (newer)
                model[path] = {file.NewInode, file.NewSize.value_or(9), folder};
            break;
        case 3:
            if (newer)
                model[path] = {file.NewInode, file.NewSize.value_or(9) + 1, folder};
            break;
        case 4:
            model[path] = {++otherInode, 3, folder};
            break;
        default:
            break;
        }
    };
    std::vector<TFileFacts> facts;
    for (const TStepFile &file : set.Files) {
        place(file.Target, bytes.Next(), file, true, true);
        place(file.Kept, bytes.Next(), file, true, false);
        place(file.New, bytes.Next(), file, false, true);
        facts.emplace_back();
    }
    std::vector<TWorkFacts> work;
    for (std::size_t i = 0; i < set.Work.size(); ++i)
        work.push_back({(bytes.Next() & 1) != 0});
    const auto lookAt = [&model](const QString &path) -> std::optional<TModelNode> {
        const auto found = model.find(path);
        if (found == model.end())
            return std::nullopt;
        return found->second;
    };
    for (std::size_t i = 0; i < set.Files.size(); ++i) {
        const TStepFile &file = set.Files[i];
        const quint8 flags = bytes.Next();
        const std::optional<TModelNode> t = lookAt(file.Target), k = lookAt(file.Kept), n = lookAt(file.New);
        TFileFacts &fact = facts[i];
        fact.Target = FoundAtTarget(file, t ? std::optional(t->Inode) : std::nullopt, t ? t->Size : 0);
        fact.Kept = FoundAtKept(file, k ? std::optional(k->Inode) : std::nullopt);
        fact.New = FoundAtNew(file, n ? std::optional(n->Inode) : std::nullopt, n ? n->Size : 0);
        fact.TargetFolder = t && t->Folder;
        fact.KeptFolder = k && k->Folder;
        fact.NewFolder = n && n->Folder;
        fact.TargetAndKeptFiles = t && k && !t->Folder && !k->Folder;
        fact.Leads = (flags & 1) == 0;
        if (flags & 2)
            fact.Outside = file.Kept;
        if ((flags & 0x1c) == 0x1c)
            fact.Unreadable = QStringLiteral("unreadable");
    }

    const TRestorePlan plan = PlanRestore(set, facts, work);
    using TOutcome = TRestorePlan::TOutcome;
    bool blocked = false;
    bool unreadable = false;
    for (const TFileFacts &fact : facts) {
        blocked = blocked || !fact.Leads || !fact.Outside.isEmpty();
        unreadable = unreadable || !fact.Unreadable.isEmpty();
    }
    if (plan.Outcome == TOutcome::Settle || plan.Outcome == TOutcome::Retry) {
        check(plan.Steps.empty(), "a restore that settles or waits touches nothing");
        check(!plan.Reason.isEmpty(), "a restore that settles or waits says why");
        return;
    }
    check(!blocked && !unreadable, "no file is restored whose name leads elsewhere, lies outside or cannot be read");
    const bool newer = plan.Outcome == TOutcome::Newer;
    check(!newer || set.Stage == TStepStage::Replace, "only a set that was ready is completed");

    // Which file of the set each name belongs to, and as what.
    std::map<QString, std::size_t> owner;
    for (std::size_t i = 0; i < set.Files.size(); ++i)
        for (const QString *path : {&set.Files[i].Target, &set.Files[i].Kept, &set.Files[i].New})
            owner[*path] = i;
    const auto survives = [&model](quint64 inode) {
        for (const auto &[path, node] : model)
            if (node.Inode == inode)
                return true;
        return false;
    };
    // A file goes from a name: allowed only for what the record knows and
    // the restore gives up (or a second name of what stays).
    const auto destroy = [&](const QString &path) {
        const auto found = model.find(path);
        if (found == model.end())
            return;
        const TModelNode node = found->second;
        model.erase(found);
        const auto own = owner.find(path);
        check(own != owner.end(), "a step touches only names of the set");
        const TStepFile &file = set.Files[own->second];
        const bool isNew = node.Inode == file.NewInode;
        const bool isOlder = file.OlderInode && node.Inode == *file.OlderInode;
        check(isNew || isOlder, "nothing the record does not know is removed or replaced");
        if (isNew && !newer)
            return;
        if (isOlder && !isNew && newer)
            return;
        check(survives(node.Inode), "no file of the set given back is lost");
    };
    bool first = true;
    for (const TRestoreStep &step : plan.Steps) {
        if (step.Kind == TRestoreStep::TKind::Stage) {
            check(first && !newer && set.Stage == TStepStage::Replace && step.Stage == TStepStage::Restore,
                  "the stage is rewritten first, and only from ready to put back");
            first = false;
            continue;
        }
        first = false;
        if (step.File < 0) {
            bool isWork = false;
            for (std::size_t i = 0; i < set.Work.size(); ++i)
                isWork = isWork || (set.Work[i].Path == step.From && work[i].Ours);
            check(isWork && step.Kind == TRestoreStep::TKind::RemoveTree, "only work folders of the set go whole");
            continue;
        }
        check(static_cast<std::size_t>(step.File) < set.Files.size(), "a step names a file of the set");
        const TStepFile &file = set.Files[step.File];
        check(step.From == file.Target || step.From == file.Kept || step.From == file.New,
              "a step starts from a name of its file");
        if (set.Stage == TStepStage::Keep) {
            check(step.Kind == TRestoreStep::TKind::Rename ? !model.contains(step.To) : step.From != file.Target,
                  "at stage Keep no name loses its file");
        }
        const std::optional<TModelNode> from = lookAt(step.From);
        check(from.has_value(), "a step starts from a name that holds a file");
        switch (step.Kind) {
        case TRestoreStep::TKind::Rename:
            check(step.To == file.Target, "a rename gives the target its file");
            destroy(step.To);
            model.erase(step.From);
            model[step.To] = *from;
            break;
        case TRestoreStep::TKind::Remove:
        case TRestoreStep::TKind::RemoveTree:
            check((step.Kind == TRestoreStep::TKind::RemoveTree) == from->Folder, "a folder goes whole, a file alone");
            destroy(step.From);
            break;
        case TRestoreStep::TKind::Stage:
            break;
        }
    }

    // What stands now is the set the plan chose, and nothing of the other.
    for (std::size_t i = 0; i < set.Files.size(); ++i) {
        const TStepFile &file = set.Files[i];
        const std::optional<TModelNode> t = lookAt(file.Target), k = lookAt(file.Kept), n = lookAt(file.New);
        if (newer) {
            check(t && t->Inode == file.NewInode, "the new set stands");
        } else if (file.OlderInode) {
            check(t && t->Inode == *file.OlderInode, "the older set stands");
        } else if (set.Stage != TStepStage::Keep) {
            check(!t || t->Inode != file.NewInode, "a name that held nothing holds no new file");
        }
        check(!k || !file.OlderInode || k->Inode != *file.OlderInode, "no second name of an older file is left");
        check(!n || n->Inode != file.NewInode, "no waiting new file is left");
    }
}

} // namespace pelagon::fuzz
