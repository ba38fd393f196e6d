#include "core/shell/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "core/shell/TextCodec.h"

namespace {
// A short write (a full disk) leaves Qt's error text at "Unknown error"; the system's own
// message, read right after the failing call, says what happened.
qint64 WriteSaying(QFileDevice& file, const char* data, qint64 size, std::string& error) {
    errno = 0;
    const qint64 written = file.write(data, size);
    const int cause = errno;
    if (written != size)
        error = cause != 0 ? std::strerror(cause) : file.errorString().toStdString();
    return written;
}
} // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error, int64_t maxBytes) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString().toStdString();
        return false;
    }
    const qint64 size = f.size();
    if (maxBytes > 0 && size > maxBytes) {
        if (error)
            *error = "the file is larger than " + std::to_string(maxBytes / 1024) + " KB";
        return false;
    }
    bytes.resize(static_cast<size_t>(size > 0 ? size : 0));
    qint64 got = size > 0 ? f.read(bytes.data(), size) : 0;
    if (got != size) {
        if (error)
            *error = f.errorString().toStdString();
        bytes.clear();
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    QSaveFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString().toStdString();
        return false;
    }
    std::string why;
    if (WriteSaying(f, bytes.data(), static_cast<qint64>(bytes.size()), why) !=
        static_cast<qint64>(bytes.size())) {
        if (error)
            *error = why;
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString().toStdString();
        return false;
    }
    return true;
}

bool FileExists(const std::string& path) {
    QFileInfo fi(QString::fromStdString(path));
    return fi.exists() && fi.isFile();
}

bool DirExists(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isDir();
}

std::string ResolvePathNoCase(const std::string& base, const std::string& relative) {
    QString current = QString::fromStdString(base);
    if (current.isEmpty())
        current = QStringLiteral(".");
    const QStringList parts = QString::fromStdString(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QDir dir(current);
        QString next = dir.filePath(part);
        if (!QFileInfo::exists(next)) {
            const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& name : names) {
                if (name.compare(part, Qt::CaseInsensitive) == 0) {
                    next = dir.filePath(name);
                    break;
                }
            }
        }
        current = next;
    }
    return current.toStdString();
}

AtomicFileWriter::AtomicFileWriter(const std::string& path)
    : m_file(std::make_unique<QSaveFile>(QString::fromStdString(path))),
      m_writer(m_buffer, 1 << 18, [this](std::string& chunk) {
          if (m_ok && WriteSaying(*m_file, chunk.data(), static_cast<qint64>(chunk.size()), m_error) !=
                          static_cast<qint64>(chunk.size()))
              m_ok = false;
      }) {
    m_buffer.reserve(1 << 18);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_ok = false;
        m_error = m_file->errorString().toStdString();
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (m_file->isOpen())
        m_file->cancelWriting();
}

bool AtomicFileWriter::commit(std::string* error) {
    m_writer.finish();
    if (m_ok && !m_file->commit()) {
        m_ok = false;
        m_error = m_file->errorString().toStdString();
    }
    if (!m_ok) {
        if (m_file->isOpen())
            m_file->cancelWriting();
        if (error)
            *error = m_error;
    }
    return m_ok;
}
