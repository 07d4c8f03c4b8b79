#pragma once

#include "conversion_fixture.h"
#include "conversion/derived/dat_rows.h"
#include "core/util/text_format.h"
#include "platform/app_paths.h"

#include <QTemporaryDir>

#include <optional>

namespace pelagon {

// The default data-file format: tab, date and time in one column, day first.
inline TDatRowFormat DefaultFormat()
{
    TDatRowFormat format;
    format.Format = BuildDataFileFormatSettings(TDataFilePrefs{}).DataFileFormat;
    return format;
}

// As ConversionTest, with the files in a temporary folder that is also the
// program's home, so the event log lands there too.
class DerivedFileTest : public ConversionTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet(HomeVariable))
            savedHome_ = qgetenv(HomeVariable);
        qputenv(HomeVariable, Folder.path().toLocal8Bit());
        ConversionTest::SetUp();
    }
    void TearDown() override
    {
        ConversionTest::TearDown();
        if (savedHome_)
            qputenv(HomeVariable, *savedHome_);
        else
            qunsetenv(HomeVariable);
    }

    // The measurement's name without extension.
    QString Base() const { return Folder.filePath(QStringLiteral("REC")); }

    QTemporaryDir Folder;

private:
    std::optional<QByteArray> savedHome_;
};

} // namespace pelagon
