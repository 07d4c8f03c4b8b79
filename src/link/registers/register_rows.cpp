/*
 * TNameFiller writes names into a caller's vector, indexed by register number. Apply splits row
 * text into lines with ForEachLine; each line names a register range by its kind and can be moved
 * by a shift. Registers past Length are dropped, and literal names are padded to the width given
 * at construction.
 */
#include "link/registers/register_rows.h"

#include "platform/utf8_text.h"

#include <algorithm>

namespace pelagon::register_rows {

TNameFiller::TNameFiller(std::vector<QString> &names, int literalWidth)
    : names_(names), width_(literalWidth)
{
}

void TNameFiller::Apply(std::string_view rows, int shift)
{
    ForEachLine(rows, [&](const TLine &line) { ApplyLine(line, shift); });
}

void TNameFiller::Apply(std::span<const std::string_view> rows, int shift)
{
    for (const std::string_view row : rows)
        Apply(row, shift);
}

void TNameFiller::SetLiteral(int reg, const QString &name)
{
    if (reg >= 1 && reg <= Length())
        names_[static_cast<std::size_t>(reg)] = name.leftJustified(width_, u' ');
}

const QString &TNameFiller::At(int reg) const
{
    static const QString none;
    if (reg < 1 || reg > Length())
        return none;
    return names_[static_cast<std::size_t>(reg)];
}

void TNameFiller::ApplyLine(const TLine &line, int shift)
{
    // A line for 10 to 20 with a shift of 5 and a Length of 22 covers 15 to 22, so 23 to 25 are
    // dropped. An empty result writes nothing.
    const int first = line.First + shift;
    const int last = std::min(line.Last + shift, Length());
    if (first > last)
        return;
    auto set = [&](int reg, QString name) {
        // Registers at or below 0 are skipped one by one, so a range shifted below 1 keeps only
        // its positive part.
        if (reg >= 1)
            names_[static_cast<std::size_t>(reg)] = std::move(name);
    };
    switch (line.Kind) {
    case TNamesKind::Unnamed:
        for (int reg = first; reg <= last; ++reg)
            set(reg, QString());
        break;
    case TNamesKind::Blank:
        for (int reg = first; reg <= last; ++reg)
            set(reg, QString(width_, u' '));
        break;
    case TNamesKind::Each: {
        const QString name = Utf8ToQString(line.Names).leftJustified(width_, u' ');
        for (int reg = first; reg <= last; ++reg)
            set(reg, name);
        break;
    }
    case TNamesKind::Numbered:
    case TNamesKind::Coefficient:
        // Run names are built from each register's offset within the range and are not padded.
        for (int reg = first; reg <= last; ++reg)
            set(reg, Utf8ToQString(RunName(line, reg - first).View()));
        break;
    case TNamesKind::List: {
        std::string_view names = line.Names;
        // Comma-space separated names fill one register each, padded to the width. Filling stops
        // at the last register or the end of the list, and surplus names are dropped.
        for (int reg = line.First + shift; reg <= last; ++reg) {
            const std::size_t end = names.find(", ");
            set(reg, Utf8ToQString(names.substr(0, end)).leftJustified(width_, u' '));
            if (end == std::string_view::npos)
                break;
            names.remove_prefix(end + 2);
        }
        break;
    }
    }
}

} // namespace pelagon::register_rows
