/*
 * Tests for TSyncedStringList: how its capacity grows, how CopyNewLinesTo brings a memo up to
 * date, and whether lines survive concurrent writers. CopyNewLinesTo takes either a QStringList or
 * a TMemoLines built from a count callback and an append callback. In each form it appends only
 * the lines past the target's current count, so calling it repeatedly is harmless.
 */
#include "core/util/kelvara_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace pelagon;

namespace {

TEST(TSyncedStringList, GrowsToTwiceItsLengthOr1024WhenEmpty)
{
    TSyncedStringList empty(0);
    EXPECT_EQ(empty.Capacity(), 0);
    empty.Add("a");
    // An empty list jumps straight to 1024 on its first Add, while a list made with room for 2
    // doubles to 4 when the third line arrives.
    EXPECT_EQ(empty.Capacity(), 1024);

    TSyncedStringList small(2);
    for (const char *line : {"a", "b", "c"})
        small.Add(line);
    EXPECT_EQ(small.Capacity(), 4);
    EXPECT_EQ(small.Count(), 3);
}

TEST(TSyncedStringList, CopiesOnlyTheLinesTheMemoDoesNotShowYet)
{
    TSyncedStringList list(1024);
    QStringList memo;
    list.Add("one");
    list.CopyNewLinesTo(memo);
    list.Add("two");
    list.Add("three");
    // The memo already shows one line, so only two and three are appended; the second call finds
    // nothing past three lines and adds nothing.
    list.CopyNewLinesTo(memo);
    list.CopyNewLinesTo(memo);
    EXPECT_EQ(memo, QStringList({"one", "two", "three"}));

    QStringList longer = {"a", "b", "c", "d"};
    // A memo longer than the list gets nothing: lines are never removed or overwritten, only
    // appended past the memo's count.
    list.CopyNewLinesTo(longer);
    EXPECT_EQ(longer, QStringList({"a", "b", "c", "d"}));
}

TEST(TSyncedStringList, CopiesIntoAnyTextView)
{
    TSyncedStringList list(4);
    list.Add("one");
    list.Add("two");
    QStringList view = {"shown"};
    int appendCalls = 0;
    const TMemoLines memo{
        [&] { return int(view.size()); },
        [&](const QStringList &lines) {
            ++appendCalls;
            view.append(lines);
        },
    };
    // The view reports one line, so only the list's second line, two, is appended; on the next
    // call the view reports two lines and append is not called at all, hence a single call.
    list.CopyNewLinesTo(memo);
    list.CopyNewLinesTo(memo);
    EXPECT_EQ(view, QStringList({"shown", "two"}));
    EXPECT_EQ(appendCalls, 1);
}

TEST(TSyncedStringList, KeepsEveryLineOfSeveralWriters)
{
    constexpr int writerCount = 4;
    constexpr int linesEach = 2000;
    TSyncedStringList list(16);
    QStringList memo;
    std::atomic<int> writersDone = 0;

    std::vector<std::thread> writers;
    for (int w = 0; w < writerCount; ++w) {
        writers.emplace_back([&list, &writersDone, w] {
            for (int i = 0; i < linesEach; ++i)
                list.Add(QStringLiteral("%1:%2").arg(w).arg(i));
            ++writersDone;
        });
    }
    // The reader copies while the writers are still adding and the list is still growing from 16;
    // afterwards every line must be present exactly once.
    while (writersDone < writerCount)
        list.CopyNewLinesTo(memo);
    for (std::thread &writer : writers)
        writer.join();
    list.CopyNewLinesTo(memo);

    ASSERT_EQ(memo.size(), writerCount * linesEach);
    // next holds the index expected next from each writer, so a lost, repeated or reordered line
    // of any writer fails the check below.
    std::vector<int> next(writerCount, 0);
    for (const QString &line : memo) {
        const QStringList fields = line.split(u':');
        ASSERT_EQ(fields.size(), 2);
        const int writer = fields[0].toInt();
        EXPECT_EQ(fields[1].toInt(), next[std::size_t(writer)]++) << line.toStdString();
    }
    EXPECT_EQ(next, std::vector<int>(writerCount, linesEach));
}

} // namespace
