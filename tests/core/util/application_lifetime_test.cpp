#include "core/util/application_lifetime.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace pelagon {
namespace {

// An object that writes its name into gone as it is deleted.
QObject *Named(const QString &name, QStringList &gone, QObject *parent = nullptr)
{
    auto *object = new QObject(parent);
    object->setObjectName(name);
    QObject::connect(object, &QObject::destroyed, [&gone, name] { gone.append(name); });
    return object;
}

// Every kept object goes at the end, the last kept first; one its parent
// took along is not deleted twice (the address sanitizer would tell), and
// one kept while the others go goes too.
TEST(ApplicationLifetime, TheEndDeletesEveryKeptObjectLastKeptFirst)
{
    QStringList gone;
    QObject *first = Named(QStringLiteral("first"), gone);
    QObject *parent = Named(QStringLiteral("parent"), gone);
    QObject *child = Named(QStringLiteral("child"), gone, parent);
    QObject *last = Named(QStringLiteral("last"), gone);
    QObject::connect(last, &QObject::destroyed, [&gone] { KeepForApplication(Named(QStringLiteral("late"), gone)); });
    KeepForApplication(first);
    KeepForApplication(child);
    KeepForApplication(parent);
    KeepForApplication(last);
    // Deleted before the end: dropped.
    QObject *early = Named(QStringLiteral("early"), gone);
    KeepForApplication(early);
    delete early;

    EndApplicationLifetime();
    EXPECT_EQ(gone.join(u' ').toStdString(), "early last parent child first late");
    EndApplicationLifetime();
    EXPECT_EQ(gone.size(), 6);
}

// The one instance is made on first use, the same one after, and made
// again once an application's end deleted it.
TEST(ApplicationLifetime, AnInstanceIsMadeAgainAfterTheEnd)
{
    QPointer<QObject> store;
    int made = 0;
    const auto make = [&made] {
        ++made;
        return new QObject;
    };
    QObject *first = &ApplicationInstance(store, make);
    EXPECT_EQ(&ApplicationInstance(store, make), first);
    EXPECT_EQ(made, 1);
    const QPointer<QObject> guard(first);
    EndApplicationLifetime();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(store.isNull());
    ApplicationInstance(store, make);
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(store.isNull());
    EndApplicationLifetime();
}

} // namespace
} // namespace pelagon
