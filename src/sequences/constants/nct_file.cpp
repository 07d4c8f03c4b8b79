#include "sequences/constants/nct_file.h"

#include "platform/number_text.h"

#include <QFile>

#include <string>

namespace pelagon {

namespace {

[[noreturn]] void Refuse(const QString &fileName, int line, const QString &text)
{
    throw ENctFile(QStringLiteral("%1, line %2: %3").arg(fileName).arg(line).arg(text));
}

long double ToCoefficient(QString text, const QString &fileName, int line, bool decimalComma)
{
    if (decimalComma)
        text.replace(u',', u'.');
    std::string s = text.toStdString();
    if (s.size() > 1 && s[0] == '+')
        s.erase(0, 1);
    // Not locale-dependent, and the full width of the extended registers.
    long double value = 0;
    if (!ReadFiniteNumber(s, value))
        Refuse(fileName, line, QStringLiteral("\"%1\" is not a number").arg(text));
    return value;
}

std::uint16_t ToWord(const QString &text, const QString &fileName, int line)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < 0 || value > 65535)
        Refuse(fileName, line, QStringLiteral("\"%1\" is not a whole number from 0 to 65535").arg(text));
    return static_cast<std::uint16_t>(value);
}

} // namespace

TNctConstants ParseNctFile(const QByteArray &bytes, const QString &fileName, bool decimalComma)
{
    if (bytes.size() > MaxNctFileBytes)
        Refuse(fileName, 0, QStringLiteral("the file is larger than 64 KiB"));
    const QList<QByteArray> raw = bytes.split('\n');
    // A final line end does not start a line.
    const qsizetype present = !bytes.isEmpty() && bytes.endsWith('\n') ? raw.size() - 1 : (bytes.isEmpty() ? 0 : raw.size());
    // A file that ends before its two integers gives them as 0. A missing
    // coefficient is refused instead: a coefficient of 0 written into a
    // recorder spoils its measurements without a trace.
    const auto line = [&](int n, bool required) {
        if (n <= present)
            return QString::fromLatin1(raw[n - 1]).trimmed();
        if (required)
            Refuse(fileName, n, QStringLiteral("the line is missing"));
        return QStringLiteral("0");
    };
    TNctConstants constants;
    for (int n = 1; n <= 6; ++n)
        constants.Coefficients[std::size_t(n - 1)] = ToCoefficient(line(n, true), fileName, n, decimalComma);
    constants.A = ToWord(line(7, false), fileName, 7);
    constants.B = ToWord(line(8, false), fileName, 8);
    return constants;
}

TNctConstants ReadNctFile(const QString &path, bool decimalComma)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(path, 0, QStringLiteral("the file cannot be read"));
    if (file.size() > MaxNctFileBytes)
        Refuse(path, 0, QStringLiteral("the file is larger than 64 KiB"));
    return ParseNctFile(file.read(MaxNctFileBytes + 1), path, decimalComma);
}

} // namespace pelagon
