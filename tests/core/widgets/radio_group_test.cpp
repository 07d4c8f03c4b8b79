/*
 * Tests TRadioGroup, a captioned box of radio buttons, through both of its constructors, with and
 * without an object name. It checks item access by index and the rule that at most one item is
 * checked, with index -1 meaning none.
 */
#include "core/widgets/radio_group.h"
#include "test_application.h"

#include <QButtonGroup>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// The items' texts in index order, for comparing with the list the group was built from.
QStringList RadioTexts(const TRadioGroup &group)
{
    QStringList texts;
    for (int i = 0; i < group.Count(); ++i)
        texts.append(group.Item(i)->text());
    return texts;
}

TEST(RadioGroup, ShowsItsCaptionAndItemsInOrder)
{
    test::ScopedWidgetApplication app;
    const QStringList items{QStringLiteral("ON"), QStringLiteral("OFF"), QStringLiteral("Keep")};
    TRadioGroup plain(QStringLiteral("Port enable / Power :"), items);
    TRadioGroup named(QStringLiteral("PowerGrp"), QStringLiteral("Port enable / Power :"), items);
    for (const TRadioGroup *group : {&plain, &named}) {
        EXPECT_EQ(group->title(), QStringLiteral("Port enable / Power :"));
        EXPECT_EQ(RadioTexts(*group), items);
        EXPECT_EQ(group->Buttons()->buttons().size(), 3);
        EXPECT_EQ(group->ItemIndex(), -1);
        // A new group has no item chosen, and an index past the last item gives null.
        EXPECT_EQ(group->Item(3), nullptr);
    }
    EXPECT_EQ(plain.objectName(), QString());
    EXPECT_EQ(named.objectName(), QStringLiteral("PowerGrp"));
    EXPECT_EQ(TRadioGroup(QStringLiteral("None"), {}).Count(), 0);
}

TEST(RadioGroup, ChoosesOneItemByIndexAndNoneOutsideThem)
{
    test::ScopedWidgetApplication app;
    TRadioGroup group(QStringLiteral("Memory size"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    struct Step {
        int set;
        int read;
    };
    // Index 3 is past the three items and, like -1, clears the choice: ItemIndex reads -1 and no
    // button is checked.
    for (const Step step : {Step{1, 1}, Step{2, 2}, Step{-1, -1}, Step{0, 0}, Step{3, -1}, Step{1, 1}}) {
        group.SetItemIndex(step.set);
        EXPECT_EQ(group.ItemIndex(), step.read) << "set " << step.set;
        int checked = 0;
        for (int i = 0; i < group.Count(); ++i)
            checked += group.Item(i)->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, step.read < 0 ? 0 : 1) << "set " << step.set;
    }
    // Still one choice at a time after a clearing.
    group.Item(2)->click();
    group.Item(0)->click();
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_FALSE(group.Item(2)->isChecked());
}

} // namespace
} // namespace pelagon
