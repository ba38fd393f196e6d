// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the core tests: temporary folders, files, running questrel-cli.

#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "TestPaths.h"

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The recorded pages and bookmark files beside the checkout; empty when absent.
std::string FixturesDir();

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs questrel-cli with the arguments; `input` goes to its standard input.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {});

// Runs questrel-cli in a child process that calls `inChild` first (between fork and exec: to set
// resource limits); `peakKb` is the most memory the child held (its maximum resident set).
struct CliChildResult : CliResult {
    long peakKb = 0;
};
CliChildResult RunCliInChild(const std::vector<std::string>& args, const std::function<void()>& inChild);

// A small file system of its own (a tmpfs of `kilobytes`), for the tests of a full disk; it needs
// root. mounted() is false (the test skips) when it cannot be made.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kilobytes);
    ~SmallFileSystem();
    bool mounted() const { return m_mounted; }
    std::string file(const std::string& name) const { return m_dir.path().toStdString() + "/" + name; }
    // Fills every free block with one file (`fill` below the root), so that the next write fails.
    void fill();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// A fresh folder that lives as long as the object.
class TempDir {
public:
    TempDir();
    std::string path() const { return m_dir.path().toStdString(); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

private:
    QTemporaryDir m_dir;
};
