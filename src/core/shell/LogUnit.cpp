#include "core/shell/LogUnit.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

TLogFile::TLogFile(std::string path) : m_path(std::move(path)), m_file(QString::fromStdString(m_path)) {}

TLogFile::~TLogFile() {
    if (m_file.isOpen())
        m_file.close();
}

bool TLogFile::open() {
    if (m_file.isOpen())
        return true;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_error = m_file.errorString().toStdString();
        return false;
    }
    return true;
}

void TLogFile::close() {
    if (m_file.isOpen())
        m_file.close();
    if (OnClose)
        OnClose();
}

std::string TLogFile::Timestamp() {
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // The long format may end in a time zone name; the log shows wall-clock time only.
    timeFormat.remove(QLatin1Char('t'));
    timeFormat = timeFormat.trimmed();
    const QDateTime now = QDateTime::currentDateTime();
    return (locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
            locale.toString(now.time(), timeFormat))
        .toStdString();
}

int64_t TLogFile::SizeCheck() const {
    QFileInfo fi(QString::fromStdString(m_path));
    if (!fi.exists())
        return -1;
    return fi.size();
}

bool TLogFile::Write(char kind, const std::string& text) {
    if (kind == 0)
        kind = 'T';
    const std::string body = Timestamp() + ": " + text;
    const std::string line = std::string(1, kind) + " " + body + "\r\n";
    if (!m_file.isOpen() && !open())
        return false;
    if (m_file.write(line.data(), static_cast<qint64>(line.size())) != static_cast<qint64>(line.size()) ||
        !m_file.flush()) {
        m_error = m_file.errorString().toStdString();
        return false;
    }
    const int64_t size = SizeCheck();
    if (size > static_cast<int64_t>(MaxSizeKB) * 1000) {
        close();
        QFile::remove(QString::fromStdString(m_path));
        open();
    }
    if (OnLog)
        OnLog(body);
    return true;
}
