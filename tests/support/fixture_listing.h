#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace pelagon::test {

// Compares text built by a test with a listing kept under the fixtures
// folder, line by line, so that a difference names its line.
inline void ExpectListing(const QString &fixture, const QString &actualText)
{
    QFile file(QStringLiteral(PELAGON_FIXTURES_DIR "/") + fixture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fixture.toStdString();
    const QStringList expected = QString::fromUtf8(file.readAll()).split(u'\n');
    const QStringList actual = actualText.split(u'\n');
    for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i)
        ASSERT_EQ(actual[i].toStdString(), expected[i].toStdString()) << fixture.toStdString() << " line " << i + 1;
    EXPECT_EQ(actual.size(), expected.size());
}

} // namespace pelagon::test
