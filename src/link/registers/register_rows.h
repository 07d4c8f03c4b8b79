#pragma once

// The register layouts are kept as text, so that each can be checked line by
// line against the recorder's register map: each line "first-last names" (or
// "n names" for one register), several lines joined by "; " where a layout
// lists scattered differences. The names are
//   - a list "A, B, C", one name per register;
//   - a run "TEMP_C0_0 … TEMP_C5_9" of coefficient cells (<set>_C<k>_<d>, ten
//     or eight cells per coefficient, found from the range) or a run of
//     numbered cells "1_ISP … 14_ISP", "Sequence01 … Sequence14",
//     "Data[  1] … Data[280]";
//   - "NAME (each)", or "NU" alone, for that name on every register;
//   - "unnamed" (empty) or "blank" (blanks).
// Every line is checked when the program is compiled: its names must fill its
// range exactly and a run must reproduce its first and last name.

#include <QString>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace pelagon::register_rows {

enum class TNamesKind { List, Each, Unnamed, Blank, Numbered, Coefficient };

// One "first-last names" line, parsed.
struct TLine {
    int First = 0;
    int Last = 0;
    TNamesKind Kind = TNamesKind::List;
    std::string_view Names; // List: the whole list; Each: the one name
    // Numbered: Prefix, the number from Start (padded to Width with Pad), Suffix.
    // Coefficient: Prefix, "_C", k from Start, "_", d counting from FirstCell
    // with Cells cells per coefficient.
    std::string_view Prefix;
    std::string_view Suffix;
    int Start = 0;
    int Width = 0;
    char Pad = ' ';
    int FirstCell = 0;
    int Cells = 10;

    constexpr int Count() const { return Last - First + 1; }
};

// A generated name, built without allocating so that it can be checked while
// compiling.
struct TNameText {
    std::array<char, 48> Chars{};
    std::size_t Size = 0;

    constexpr void Append(std::string_view text)
    {
        for (const char c : text) {
            if (Size == Chars.size())
                throw "generated register name too long";
            Chars[Size++] = c;
        }
    }
    constexpr void AppendNumber(int value, int width = 0, char pad = ' ')
    {
        std::array<char, 12> digits{};
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int i = count; i < width; ++i)
            Append(std::string_view(&pad, 1));
        while (count > 0)
            Append(std::string_view(&digits[--count], 1));
    }
    constexpr std::string_view View() const { return std::string_view(Chars.data(), Size); }
};

namespace detail {

inline constexpr std::string_view Ellipsis = " \u2026 ";
inline constexpr std::string_view EachMarker = " (each)";

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr int ParseNumber(std::string_view digits)
{
    if (digits.empty())
        throw "register layout: number expected";
    int value = 0;
    for (const char c : digits) {
        if (!IsDigit(c))
            throw "register layout: digit expected";
        value = value * 10 + (c - '0');
    }
    return value;
}

constexpr std::size_t CountListNames(std::string_view list)
{
    std::size_t count = 1;
    for (std::size_t at = list.find(", "); at != std::string_view::npos; at = list.find(", ", at + 2))
        ++count;
    return count;
}

struct TCoefficientName {
    bool Valid = false;
    std::string_view Prefix;
    int K = 0;
    int D = 0;
};

// <prefix>_C<k>_<d>
constexpr TCoefficientName SplitCoefficientName(std::string_view name)
{
    std::size_t cellStart = name.size();
    while (cellStart > 0 && IsDigit(name[cellStart - 1]))
        --cellStart;
    if (cellStart == name.size() || cellStart < 1 || name[cellStart - 1] != '_')
        return {};
    const std::size_t kEnd = cellStart - 1;
    std::size_t kStart = kEnd;
    while (kStart > 0 && IsDigit(name[kStart - 1]))
        --kStart;
    if (kStart == kEnd || kStart < 3 || name[kStart - 1] != 'C' || name[kStart - 2] != '_')
        return {};
    return {true, name.substr(0, kStart - 2), ParseNumber(name.substr(kStart, kEnd - kStart)),
            ParseNumber(name.substr(cellStart))};
}

} // namespace detail

// The name of register First + index of a run line.
constexpr TNameText RunName(const TLine &line, int index)
{
    TNameText text;
    text.Append(line.Prefix);
    if (line.Kind == TNamesKind::Coefficient) {
        const int cell = line.FirstCell + index;
        text.Append("_C");
        text.AppendNumber(line.Start + cell / line.Cells);
        text.Append("_");
        text.AppendNumber(cell % line.Cells);
    } else {
        text.AppendNumber(line.Start + index, line.Width, line.Pad);
        text.Append(line.Suffix);
    }
    return text;
}

namespace detail {

constexpr TLine ParseRun(TLine line, std::string_view first, std::string_view last)
{
    const TCoefficientName a = SplitCoefficientName(first);
    const TCoefficientName b = SplitCoefficientName(last);
    if (a.Valid && b.Valid && a.Prefix == b.Prefix) {
        line.Kind = TNamesKind::Coefficient;
        line.Prefix = a.Prefix;
        line.Start = a.K;
        line.FirstCell = a.D;
        if (b.K < a.K)
            throw "register layout: coefficient run goes backwards";
        if (b.K == a.K) {
            line.Cells = 10;
        } else {
            const int cells = (line.Count() - 1 - b.D + a.D) / (b.K - a.K);
            if ((line.Count() - 1 - b.D + a.D) % (b.K - a.K) != 0)
                throw "register layout: coefficient run does not fit its range";
            line.Cells = cells;
        }
        if (line.Cells > 10 || a.D >= line.Cells || b.D >= line.Cells)
            throw "register layout: coefficient cells out of range";
    } else {
        line.Kind = TNamesKind::Numbered;
        // The number is what differs between the two names; a digit shared at
        // its edge ("1_ISP" and "14_ISP") still belongs to it.
        std::size_t prefix = 0;
        while (prefix < first.size() && prefix < last.size() && first[prefix] == last[prefix])
            ++prefix;
        while (prefix > 0 && IsDigit(first[prefix - 1]))
            --prefix;
        std::size_t suffix = 0;
        while (suffix < first.size() - prefix && suffix < last.size() - prefix
               && first[first.size() - 1 - suffix] == last[last.size() - 1 - suffix])
            ++suffix;
        while (suffix > 0 && IsDigit(first[first.size() - suffix]))
            --suffix;
        line.Prefix = first.substr(0, prefix);
        line.Suffix = first.substr(first.size() - suffix);
        std::string_view number = first.substr(prefix, first.size() - prefix - suffix);
        if (!number.empty() && number.front() == ' ') {
            line.Pad = ' ';
            line.Width = static_cast<int>(number.size());
        } else if (number.size() > 1 && number.front() == '0') {
            line.Pad = '0';
            line.Width = static_cast<int>(number.size());
        }
        while (!number.empty() && number.front() == ' ')
            number.remove_prefix(1);
        line.Start = ParseNumber(number);
    }
    if (RunName(line, 0).View() != first || RunName(line, line.Count() - 1).View() != last)
        throw "register layout: run does not reproduce its first and last name";
    return line;
}

} // namespace detail

// Parses one "first-last names" line.
constexpr TLine ParseLine(std::string_view text)
{
    TLine line;
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos)
        throw "register layout: names expected after the range";
    const std::string_view range = text.substr(0, space);
    const std::size_t dash = range.find('-');
    line.First = detail::ParseNumber(range.substr(0, dash));
    line.Last = dash == std::string_view::npos ? line.First : detail::ParseNumber(range.substr(dash + 1));
    if (line.First < 1 || line.Last < line.First)
        throw "register layout: bad range";
    const std::string_view names = text.substr(space + 1);
    line.Names = names;
    if (names == "unnamed") {
        line.Kind = TNamesKind::Unnamed;
    } else if (names == "blank") {
        line.Kind = TNamesKind::Blank;
    } else if (names.ends_with(detail::EachMarker)) {
        line.Kind = TNamesKind::Each;
        line.Names = names.substr(0, names.size() - detail::EachMarker.size());
    } else if (const std::size_t ellipsis = names.find(detail::Ellipsis); ellipsis != std::string_view::npos) {
        const std::string_view first = names.substr(0, ellipsis);
        const std::string_view last = names.substr(ellipsis + detail::Ellipsis.size());
        if (first.find(", ") != std::string_view::npos || last.find(", ") != std::string_view::npos)
            throw "register layout: a run stands alone on its line";
        line = detail::ParseRun(line, first, last);
    } else if (names == "NU" && line.Count() > 1) {
        line.Kind = TNamesKind::Each;
    } else if (detail::CountListNames(names) != static_cast<std::size_t>(line.Count())) {
        throw "register layout: the names do not fill the range";
    }
    return line;
}

// Calls f(line) for every "; "-separated line of text.
template <typename F>
constexpr void ForEachLine(std::string_view text, F &&f)
{
    while (!text.empty()) {
        const std::size_t end = text.find("; ");
        f(ParseLine(text.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 2);
    }
}

// Checks a layout; used in static_assert, where a bad line stops the build.
constexpr bool WellFormed(std::span<const std::string_view> rows)
{
    for (const std::string_view row : rows)
        ForEachLine(row, [](const TLine &) {});
    return true;
}
constexpr bool WellFormed(std::string_view row)
{
    ForEachLine(row, [](const TLine &) {});
    return true;
}

// Fills a name table (entry 0 unused) from layout text. Literal names are
// padded with blanks to the layout's width, generated ones are not; nothing
// is ever stored past the table's end.
class TNameFiller {
public:
    TNameFiller(std::vector<QString> &names, int literalWidth);

    // shift moves every line by that many registers.
    void Apply(std::string_view rows, int shift = 0);
    void Apply(std::span<const std::string_view> rows, int shift = 0);
    // One register, by a literal name.
    void SetLiteral(int reg, const QString &name);
    const QString &At(int reg) const;
    int Length() const { return static_cast<int>(names_.size()) - 1; }

private:
    void ApplyLine(const TLine &line, int shift);

    std::vector<QString> &names_;
    int width_;
};

} // namespace pelagon::register_rows
