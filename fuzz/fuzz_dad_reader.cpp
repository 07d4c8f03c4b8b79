// Reads arbitrary bytes as a .DAD download through every record reader and
// the bank-end checks, with the raw echo going to a .DAC. Whatever the bytes,
// the readers never read past the end, never count more values than there
// are lines, and a bad line either gives its substitute or the reader's own
// error.
#include "conversion/readers/download_readers.h"
#include "platform/file_writer.h"

#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "dad_reader fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace pelagon;
    if (size == 0)
        return 0;
    const auto type = static_cast<TLoggerType>(data[0] % LoggerTypeCount);
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::int64_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    lines += text.empty() || text.back() == '\n' ? 0 : 1;

    TDadSource source;
    source.OpenBytes(text);
    // The echo is built only for an attached .DAC; it is never committed.
    static QTemporaryDir dir;
    FileWriter dac;
    dac.open(dir.filePath(QStringLiteral("fuzz.DAC")));
    TDownloadReader reader(source, &dac, type, static_cast<std::uint8_t>(size % 30));
    std::int32_t measNr = 0;
    std::array<std::uint8_t, 7> bytes{};
    try {
        for (int step = 0; !source.AtEnd() && step < 100000; ++step) {
            bool ok = true;
            switch (step % 9) {
            case 0: ok = reader.ReadDadTriple(); break;
            case 1: ok = reader.ReadDadPair(true); break;
            case 2: ok = reader.ReadDadQuint(); break;
            case 3: ok = reader.ReadDadDecade(); break;
            case 4: ok = reader.ReadDadSextetMarked(); break;
            case 5: ok = reader.ReadDadOctet(); break;
            case 6: ok = reader.ReadDadBytes(bytes) == static_cast<int>(bytes.size()); break;
            case 7: ok = reader.ReadDadQuad(); break;
            default: {
                TChannelSet channels;
                ok = reader.ReadChannelSetHeader(measNr, channels);
                Check(channels.ActiveCount >= 0 && channels.ActiveCount <= 8, "channel count");
            }
            }
            if (ok) {
                reader.WriteDacLine(++measNr);
                reader.CheckBankEnd(step % 2 == 0);
            }
            Check(reader.ValuesRead <= lines, "values read beyond the lines");
        }
    } catch (const EDadValueError &) {
    }
    dac.discard();
    return 0;
}
