/*
 * Tests TInterfaceThread, a thread object whose reference counting goes to an owner passed at
 * construction and answers -1 when there is none. Its QueryInterface<T> returns the object as T
 * only when the object's class derives from T, and null otherwise. StatisticsThread adds one
 * interface and a run body, so the tests also check that the object works as an ordinary started
 * and awaited thread.
 */
#include "core/services/interface_thread.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace pelagon;

namespace {

class CountingOwner : public IKelvaraInterface {
public:
    int AddRef() override { return ++references; }
    int Release() override { return --references; }
    // Starts at 1, like an owner that already holds itself, so the first AddRef through the thread
    // answers 2.
    int references = 1;
};

class IStatistics : public virtual IKelvaraInterface {
public:
    virtual int BytesRead() const = 0;
};

class IUnrelated : public virtual IKelvaraInterface {};

class StatisticsThread : public TInterfaceThread, public IStatistics {
public:
    using TInterfaceThread::TInterfaceThread;
    int BytesRead() const override { return bytes; }

    std::atomic<int> bytes = 0;

protected:
    // Runs on the started thread. The atomic lets the test read the value after wait without a
    // data race.
    void run() override { bytes = 42; }
};

TEST(TInterfaceThread, ReferenceCountingBelongsToTheOwner)
{
    CountingOwner owner;
    TInterfaceThread thread(&owner);
    EXPECT_EQ(thread.AddRef(), 2);
    EXPECT_EQ(thread.AddRef(), 3);
    EXPECT_EQ(thread.Release(), 2);
    EXPECT_EQ(owner.references, 2);
}

TEST(TInterfaceThread, WithoutAnOwnerCountingAnswersMinusOne)
{
    TInterfaceThread thread;
    EXPECT_EQ(thread.AddRef(), -1);
    EXPECT_EQ(thread.Release(), -1);
}

TEST(TInterfaceThread, QueryAnswersOnlyDeclaredInterfaces)
{
    CountingOwner owner;
    StatisticsThread thread(&owner);
    IStatistics *statistics = thread.QueryInterface<IStatistics>();
    ASSERT_NE(statistics, nullptr);
    // AddRef through the found interface still reaches the owner and raises its count from 1 to 2.
    EXPECT_EQ(statistics->AddRef(), 2);
    EXPECT_EQ(thread.QueryInterface<IUnrelated>(), nullptr);

    TInterfaceThread plain;
    EXPECT_EQ(plain.QueryInterface<IStatistics>(), nullptr);
}

TEST(TInterfaceThread, RunsAsAWorkerThread)
{
    StatisticsThread thread;
    thread.start();
    ASSERT_TRUE(thread.wait());
    EXPECT_EQ(thread.QueryInterface<IStatistics>()->BytesRead(), 42);
}

} // namespace
