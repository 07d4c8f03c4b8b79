/*
 * Tests MakeNmsTemplateName, which stores a template name built from the date, a recorder letter,
 * the serial, the time and the interval mode in the core template settings, then asks the sequence
 * services for a description. TemplateAnswers replaces the services to fix the dialog answer and
 * the multi-interval setting, and the fixture's TearDown reinstalls the recording services so
 * later tests start from them again.
 */
#include "core/results/nms_template.h"
#include "core/services/sequence_services.h"
#include "fresh_state.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

class NmsTemplateName : public FreshState {
protected:
    void TearDown() override
    {
        // Tests swap in TemplateAnswers, so the recording services are put back before the base
        // teardown runs.
        InstallRecordingSequenceServices();
        FreshState::TearDown();
    }
};

// Answers the description dialog and names the sequence kind.
class TemplateAnswers : public TRecordingSequenceServices {
public:
    TemplateAnswers(bool multi, int answer) : multi_(multi), answer_(answer) {}
    int AskTemplateDescription() override
    {
        // Calls the base first so the call is recorded and Calls() can list it.
        TRecordingSequenceServices::AskTemplateDescription();
        return answer_;
    }
    TSequenceTimingSettings SequenceTimingSettings() const override
    {
        TSequenceTimingSettings settings;
        settings.MultiIntervalMode = multi_;
        return settings;
    }

private:
    bool multi_;
    int answer_;
};

TFormatSettings DottedDates()
{
    TFormatSettings settings;
    settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return settings;
}

TEST_F(NmsTemplateName, NamedAfterDateRecorderAndTime)
{
    TCurrentLogger &logger = test::UseRecorder(TesselSarvoNr, 10);
    logger.Serial = 57;
    auto services = std::make_unique<TemplateAnswers>(false, 1);
    TemplateAnswers &answers = *services;
    SetSequenceServices(std::move(services));

    // An answer of 1 makes the function return true; the cancelled case with answer 0 returns
    // false.
    EXPECT_TRUE(MakeNmsTemplateName(EncodeDateTime(2015, 1, 27, 10, 5, 7, 0), DottedDates()));

    const TTemplateSettings &settings = Core().TemplateSettings;
    // Worked example: "MST", the date 27012015, letter M, serial 57 padded to 0057, the time
    // 100507, then SI for single interval mode.
    EXPECT_EQ(settings.TemplateNames[0], "MST27012015M0057100507SI");
    EXPECT_EQ(settings.MultiInterval, 0);
    EXPECT_EQ(settings.ModelName, "Tessel sarvo");
    EXPECT_EQ(answers.Calls(), QStringList{QStringLiteral("AskTemplateDescription()")});
}

TEST_F(NmsTemplateName, MultiIntervalAndACancelledDescription)
{
    test::UseRecorder(TesselZervaNr, 14).Serial = 1234;
    SetSequenceServices(std::make_unique<TemplateAnswers>(true, 0));
    EXPECT_FALSE(MakeNmsTemplateName(EncodeDateTime(2016, 12, 3, 23, 59, 1, 0), DottedDates()));
    // Even when the description is cancelled the name is stored; multi-interval mode ends it with
    // MI and sets MultiInterval to 1.
    EXPECT_EQ(Core().TemplateSettings.TemplateNames[0], "MST03122016C1234235901MI");
    EXPECT_EQ(Core().TemplateSettings.MultiInterval, 1);
}

} // namespace
} // namespace pelagon
