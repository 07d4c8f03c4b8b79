/*
 * Builds a template name from the current date, time and recorder, then stores it in the shared
 * core state together with the sequence kind and the model name. Finally it hands over to the
 * sequence services to ask for a description. Only slot 0 of TemplateNames is written here.
 */
#include "core/results/nms_template.h"

#include "core/state/core_state.h"
#include "core/model/model_table.h"
#include "core/services/sequence_services.h"
#include "core/util/text_format.h"
#include "platform/utf8_text.h"

namespace pelagon {

bool MakeNmsTemplateName(TDateTime now, const TFormatSettings &settings)
{
    CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    // The kind is read once, so the "MI"/"SI" suffix and the stored MultiInterval flag come from
    // the same value.
    const bool multi = SequenceServices().SequenceTimingSettings().MultiIntervalMode;

    const QString name = QStringLiteral("MST")
                         + StripDateTimeSeparators(FormatDateTime(settings.ShortDateFormat, now, settings))
                         + TCurrentLogger::MakeRecorderID(logger.Model, logger.Serial)
                         + StripDateTimeSeparators(FormatDateTime(settings.LongTimeFormat, now, settings))
                         + (multi ? QStringLiteral("MI") : QStringLiteral("SI"));

    TTemplateSettings &templateSettings = core.TemplateSettings;
    templateSettings.TemplateNames[0] = name;
    templateSettings.MultiInterval = multi ? 1 : 0;
    templateSettings.ModelName = Utf8ToQString(RecorderTypes[logger.Model].ModelName);
    // Any nonzero reply from the services counts as saved.
    return SequenceServices().AskTemplateDescription() != 0;
}

} // namespace pelagon
