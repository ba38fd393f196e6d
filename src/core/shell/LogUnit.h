// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's log: "questrel.log" in the user's state folder, one line per event:
// kind letter, blank, local date and time, ": ", message. Restarts empty past its size limit,
// keeping the lines before as "questrel.log.1". Control characters of a message are written as
// visible escapes, and a line is cut at kMaxLineBytes with a marker.

#include <QFile>
#include <functional>
#include <string>

// Notes from code that has no log at hand (the settings, the key file): the next line a log
// writes is followed by them, each once. Any thread.
void PostLogNotice(char kind, const std::string& text);

class TLogFile {
public:
    explicit TLogFile(std::string path);
    ~TLogFile();

    bool open();
    void close();
    // Writes one line; kind 0 means "T". False when the file cannot be written.
    bool Write(char kind, const std::string& text);
    bool Write(const std::string& text) { return Write('T', text); }
    // Current size of the file in bytes, -1 when it cannot be found.
    int64_t SizeCheck() const;

    const std::string& path() const { return m_path; }
    std::string PreviousLogPath() const { return m_path + ".1"; }
    static constexpr size_t kMaxLineBytes = 4096;
    bool isOpen() const { return m_file.isOpen(); }
    std::string lastError() const { return m_error; }

    // Limit in units of 1000 bytes.
    int MaxSizeKB = 999;
    // Receives the line without its kind letter and blank.
    std::function<void(const std::string&)> OnLog;
    std::function<void()> OnClose;

    // The date and time part of a line, as the log writes it now.
    static std::string Timestamp();

private:
    std::string m_path;
    QFile m_file;
    std::string m_error;
};
