#pragma once
// Helpers shared by the core tests: temporary folders, files, running questrel-cli.

#include <QTemporaryDir>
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

// A fresh folder that lives as long as the object.
class TempDir {
public:
    TempDir();
    std::string path() const { return m_dir.path().toStdString(); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

private:
    QTemporaryDir m_dir;
};
