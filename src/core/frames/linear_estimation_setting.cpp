/*
 * Reads and writes the two linear-estimation flags as boolean ini keys; the prefix keeps the
 * settings of different quantities apart.
 */
#include "core/frames/linear_estimation_setting.h"

#include "platform/ini_file.h"

namespace pelagon {

namespace {

// The section name is kept with this spelling, since it is the key the ini files use.
const QString Section = QStringLiteral("Measurments");

} // namespace

TLinearEstimationSetting ReadLinearEstimationSettings(const IniFile &ini, const QString &prefix)
{
    // The braces fill On, then AtRetrieve, in the struct's field order.
    return {ini.ReadBool(Section, prefix + QStringLiteral("OCRLinCalcOn"), false),
            ini.ReadBool(Section, prefix + QStringLiteral("OCRLinCalcAtRetrieve"), false)};
}

void WriteLinearEstimationSettings(const TLinearEstimationSetting &setting, IniFile &ini, const QString &prefix)
{
    ini.WriteBool(Section, prefix + QStringLiteral("OCRLinCalcOn"), setting.On);
    ini.WriteBool(Section, prefix + QStringLiteral("OCRLinCalcAtRetrieve"), setting.AtRetrieve);
}

} // namespace pelagon
