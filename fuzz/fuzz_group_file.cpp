// Reads arbitrary bytes as a group file: a refused file raises only the
// corrupt-file error; a read one writes back to bytes that read the same.
#include "core/groups/logger_group.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "group_file fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Takes the bytes by value so the buffer reads its own copy for as long as it is open; LoadFrom
// may throw EGroupFileError, which only the first caller catches.
std::unique_ptr<TLoggerGroup> Read(QByteArray bytes)
{
    auto group = std::make_unique<TLoggerGroup>(QStringLiteral("fuzz.GRP"), TGroupListeners{});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    group->LoadFrom(buffer);
    return group;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::unique_ptr<TLoggerGroup> group;
    // Only the corrupt-file error is an allowed refusal; any other exception escapes to the fuzzer
    // as a finding.
    try {
        group = Read(bytes);
    } catch (const EGroupFileError &) {
        return 0;
    }
    Check(group->Count() <= TLoggerGroup::MaxMembers, "member count");
    Check(group->Capacity() >= group->Count() && group->Capacity() >= TLoggerGroup::MinCapacity, "capacity");
    for (int i = 0; i < group->Count(); ++i) {
        const TGroupMember &member = group->GetMember(i);
        Check(member.Group == group.get(), "owner link");
        Check(member.Alias.size() <= MaxAliasLength && member.Description.size() <= MaxMemberDescriptionLength,
              "text fields");
        // Called only to show that any loaded member can be inspected; the status is not checked.
        GetMemberDatFileStatus(member);
    }
    // The round trip compares against the written bytes rather than the input, which may be laid
    // out differently; the second read is outside the try, so written bytes that fail to load are
    // reported.
    const QByteArray written = group->ToBytes();
    const std::unique_ptr<TLoggerGroup> back = Read(written);
    Check(back->ToBytes() == written, "written group reads back the same");
    Check(back->Count() == group->Count(), "member count read back");
    return 0;
}
