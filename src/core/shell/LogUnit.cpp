// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/LogUnit.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <mutex>
#include <utility>
#include <vector>

#include "core/shell/SafeText.h"

namespace {
// Cuts a message to at most `limit` bytes, on a character boundary, and marks the cut.
std::string CapLine(std::string text, size_t limit) {
    if (text.size() <= limit)
        return text;
    const std::string marker = " [line cut]";
    size_t end = limit - marker.size();
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text + marker;
}

std::mutex g_noticeMutex;
std::vector<std::pair<char, std::string>> g_notices;

std::vector<std::pair<char, std::string>> TakeNotices() {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    return std::exchange(g_notices, {});
}
} // namespace

void PostLogNotice(char kind, const std::string& text) {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    g_notices.emplace_back(kind, text);
}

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
    // The interface language's locale: the status line shows these lines beside other dates.
    const QLocale locale;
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
    // Messages carry what servers and pages sent: no control character may split a line or
    // reach a terminal that shows the file, and one huge message must not flood the log.
    const std::string body = CapLine(Timestamp() + ": " + EscapeControlChars(text), kMaxLineBytes);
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
        // The log restarts empty; the earlier lines stay readable in the previous log.
        close();
        const QString path = QString::fromStdString(m_path);
        const QString previous = QString::fromStdString(PreviousLogPath());
        QFile::remove(previous);
        if (!QFile::rename(path, previous))
            QFile::remove(path);
        open();
    }
    if (OnLog)
        OnLog(body);
    for (const auto& [noticeKind, notice] : TakeNotices())
        Write(noticeKind, notice);
    return true;
}
