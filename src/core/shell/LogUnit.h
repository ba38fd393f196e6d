#pragma once
// The program's log: "questrel.log" in the data folder, one line per event:
// kind letter, blank, local date and time, ": ", message. Restarts empty past its size limit.

#include <QFile>
#include <functional>
#include <string>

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
