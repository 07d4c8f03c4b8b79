#include "platform/file_writer.h"

#include <QDir>
#include <QSaveFile>

namespace pelagon {

namespace {

// Large enough that a result file of hundreds of megabytes costs few system
// calls, small enough not to matter beside the data being written.
constexpr std::size_t BufferCapacity = 256 * 1024;

} // namespace

FileWriter::FileWriter()
{
    buffer_.reserve(BufferCapacity);
}

FileWriter::~FileWriter() = default;

bool FileWriter::open(const QString &path)
{
    discard();
    path_ = path;
    errorText_.clear();
    file_ = std::make_unique<QSaveFile>(path);
    // Unbuffered: this class buffers already.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Fail(QStringLiteral("Cannot create file"));
        return false;
    }
    return true;
}

bool FileWriter::isOpen() const
{
    return file_ != nullptr;
}

void FileWriter::append(std::string_view bytes)
{
    if (!file_)
        return;
    if (buffer_.size() + bytes.size() > BufferCapacity && !Flush())
        return;
    if (bytes.size() >= BufferCapacity) {
        const auto written = file_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (written != static_cast<qint64>(bytes.size()))
            Fail(QStringLiteral("Cannot write file"));
        return;
    }
    buffer_.append(bytes);
}

void FileWriter::appendLine(std::string_view bytes)
{
    append(bytes);
    append(lineEnd_);
}

bool FileWriter::Flush()
{
    if (buffer_.empty())
        return true;
    const auto size = static_cast<qint64>(buffer_.size());
    const auto written = file_->write(buffer_.data(), size);
    buffer_.clear();
    if (written != size) {
        Fail(QStringLiteral("Cannot write file"));
        return false;
    }
    return true;
}

bool FileWriter::commit()
{
    if (!file_) {
        if (errorText_.isEmpty())
            errorText_ = QStringLiteral("No file is open for writing");
        return false;
    }
    if (!Flush())
        return false;
    if (!file_->commit()) {
        Fail(QStringLiteral("Cannot save file"));
        return false;
    }
    file_.reset();
    return true;
}

void FileWriter::discard()
{
    // Destroying an uncommitted QSaveFile removes its temporary file.
    file_.reset();
    buffer_.clear();
}

void FileWriter::Fail(const QString &what)
{
    errorText_ = QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path_), file_->errorString());
    discard();
}

} // namespace pelagon
