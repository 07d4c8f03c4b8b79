/*
 * Checks the loaders of register image (.RID) and RAM image (.MRD) files. A register file is taken
 * only at a length its recorder type accepts, and the older length switches the type's
 * older-layout flag. A RAM file fills the link's buffers and power-down flag. File() writes a file
 * of the given size and fill byte into a temporary folder.
 */
#include "shell/recorder_settings/register_files.h"

#include "core/model/model_table.h"
#include "core/model/recorder_type_change.h"
#include "shell_fixture.h"

#include <QTemporaryDir>

namespace pelagon::test {
namespace {

class RegisterFilesTest : public ShellFixture {
protected:
    QString File(qsizetype size, char fill = 7)
    {
        // The name carries the size, so a second call with the same size rewrites the same file.
        const QString name = dir_.filePath(QStringLiteral("F%1.RID").arg(size));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, fill));
        return name;
    }
    QTemporaryDir dir_;
};

struct LengthCase {
    TLoggerType Type;
    qsizetype Size;
    bool Loads;
    bool Older;
};

TEST_F(RegisterFilesTest, EachTypeTakesItsCurrentAndOlderLengthsOnly)
{
    const LengthCase cases[] = {
        {VostrelQVnr, 475, true, false},     {VostrelQVnr, 397, true, true},       {VostrelQVnr, 400, false, false},
        {TesselCTDNr, 731, true, false},     {TesselLogicCTDNr, 475, true, true},  {TesselMagneticNr, 575, true, true},
        {TesselHeartNr, 200, true, true},    {TesselSarvoHRTnr, 231, true, false}, {TesselGPSNr, 399, true, false},
        {TesselGPSNr, 398, false, false},    {TesselGPSNr, 400, false, false},     {TesselGPSNr, 0, false, false},
    };
    for (const LengthCase &c : cases) {
        SCOPED_TRACE(int(c.Type));
        SCOPED_TRACE(c.Size);
        // The image starts as all 1s, so a 7 shows the file was taken and an unchanged image shows
        // it was refused.
        RegisterImage image(RecorderTypes[c.Type].RIDLength);
        image.fill(1);
        const RegisterImage before = image;
        QString reason;
        EXPECT_EQ(LoadRegisterImageFile(File(c.Size), c.Type, image, &reason), c.Loads);
        if (c.Loads) {
            EXPECT_EQ(image[1], 7);
            // Types without an older layout give no switch, and then only the load is checked.
            if (bool *older = OlderLayoutSwitch(c.Type)) {
                EXPECT_EQ(*older, c.Older);
            }
        } else {
            EXPECT_EQ(image, before) << "a refused file leaves the image as it was";
            EXPECT_TRUE(reason.contains(QStringLiteral("found %1").arg(c.Size))) << reason.toStdString();
        }
    }
}

TEST_F(RegisterFilesTest, CurrentLengthSwitchesTheOlderLayoutBackOff)
{
    Core().CurrentLogger = TCurrentLogger(RArrayOfLoggerType{VostrelQVnr});
    Core().CurrentLogger.SetLoggerType(VostrelQVnr);
    RegisterImage image(475);
    ASSERT_TRUE(LoadRegisterImageFile(File(397), VostrelQVnr, image));
    // The older length makes the current logger report 397 as its register length until a file of
    // the current length is loaded.
    EXPECT_EQ(Core().CurrentLogger.GetRIDLength(), 397);
    ASSERT_TRUE(LoadRegisterImageFile(File(475), VostrelQVnr, image));
    EXPECT_EQ(Core().CurrentLogger.GetRIDLength(), 475);
    // A wrong size keeps the switch as it was.
    ASSERT_TRUE(LoadRegisterImageFile(File(397), VostrelQVnr, image));
    // The refused length leaves OldImageQV as the 397 file before it set it.
    EXPECT_FALSE(LoadRegisterImageFile(File(400), VostrelQVnr, image));
    EXPECT_TRUE(Core().OldImageQV);
}

TEST_F(RegisterFilesTest, MissingFileIsNamedAndRefused)
{
    RegisterImage image(399);
    QString reason;
    EXPECT_FALSE(LoadRegisterImageFile(dir_.filePath(QStringLiteral("none.RID")), TesselGPSNr, image, &reason));
    EXPECT_TRUE(reason.endsWith(QStringLiteral("none.RID does not exist")));
}

TEST_F(RegisterFilesTest, RamImageRules)
{
    ChangeRecorderType(TesselSarvoNr, false);
    // Missing: the first two extra measurements go.
    Link().ExtraMeasurements[0].Valid = true;
    Link().ExtraMeasurements[2].Valid = true;
    // A missing RAM file returns false and clears the first extra measurement, leaving the third.
    EXPECT_FALSE(LoadMrdFile(dir_.filePath(QStringLiteral("none.MRD")), TesselSarvoNr));
    EXPECT_FALSE(Link().ExtraMeasurements[0].Valid);
    EXPECT_TRUE(Link().ExtraMeasurements[2].Valid);

    // Short: true, nothing taken.
    const RegisterImage before = Link().ReceiveBuffer;
    // A file of 100 bytes is too short: the call returns true but neither the buffer nor the flag
    // changes.
    EXPECT_TRUE(LoadMrdFile(File(100, 9), TesselSarvoNr));
    EXPECT_EQ(Link().ReceiveBuffer, before);
    EXPECT_FALSE(Link().PowerDownInRam);

    // Full: RAM byte 57 flags the power-down.
    EXPECT_TRUE(LoadMrdFile(File(349, 9), TesselSarvoNr));
    EXPECT_EQ(Link().ReceiveBuffer[349], 9);
    EXPECT_TRUE(Link().PowerDownInRam);
}

TEST_F(RegisterFilesTest, SatelliteRamImageFillsItsBuffer)
{
    ChangeRecorderType(PTQuorvanNr, false);
    QByteArray bytes(456, 0);
    // Bytes 99 to 122 are numbered 1 to 24 and come out as the first 24 bytes of the transceiver
    // buffer.
    for (int i = 0; i < 24; ++i)
        bytes[99 + i] = char(i + 1);
    EXPECT_TRUE(TakeRamImage(bytes, PTQuorvanNr));
    EXPECT_EQ(Link().TransceiverBuffer[0], 1);
    EXPECT_EQ(Link().TransceiverBuffer[23], 24);
    EXPECT_FALSE(Link().PowerDownInRam) << "byte 381 is the flag of this layout, and it is 0";
}

} // namespace
} // namespace pelagon::test
