// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same to the caller.
std::string ReadFileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// Creates or truncates the file; a failure to open it or a short write is not reported.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Returns an absolute path only when the folder exists, so a test can skip on an empty result.
std::string FixturesDir() {
    const QString dir = TestPaths::FixturesDir();
    return QDir(dir).exists() ? QDir(dir).absolutePath().toStdString() : std::string();
}

TempDir::TempDir() {
    m_dir.setAutoRemove(true);
}

// Waits up to 120 seconds for the program; a program that crashed or was killed reports exit code
// -1.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input) {
    QProcess p;
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    p.start(TestPaths::Cli(), list);
    p.waitForStarted();
    if (!input.empty())
        p.write(input.data(), static_cast<qint64>(input.size()));
    // Closing standard input gives the program end-of-file, so one that reads its input to the end
    // does not wait forever.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    CliResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

CliChildResult RunCliInChild(const std::vector<std::string>& args, const std::function<void()>& inChild) {
    CliChildResult r;
    // The program path is argv[0]; the pointers below point into these strings, which stay
    // unchanged until exec, and the list ends with the null that execv requires.
    std::vector<std::string> argv = {TestPaths::Cli().toStdString()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // Pipes, not files: a limit on file sizes set in the child must not cut its messages.
    int out[2], err[2];
    // If a pipe cannot be made, no child starts and the result keeps exit code -1 with no output.
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Standard input comes from /dev/null so the child never waits for input; all four pipe
        // ends are then closed, leaving descriptors 1 and 2 as its only write ends.
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]})
            ::close(fd);
        // The callback runs after the redirection and just before exec, so limits it sets hold for
        // the program; if exec fails the child exits with 127.
        inChild();
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Both pipes are read together so the child never blocks on a full pipe while the other one is
    // being waited on; a pipe is done when read returns 0 or an error.
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                // A negative descriptor is ignored by poll, so a finished pipe is no longer
                // watched.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    struct rusage usage {};
    // wait4 returns the status and the child's resource use; a child ended by a signal, such as
    // one sent when a limit is passed, gets exit code -1.
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.peakKb = usage.ru_maxrss;
    }
    return r;
}

// Mounting needs root, so for any other user m_mounted stays false; for example, 64 kilobytes
// gives the option "size=64k".
SmallFileSystem::SmallFileSystem(int kilobytes) {
    if (::geteuid() != 0 || !m_dir.isValid())
        return;
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    m_mounted =
        ::mount("questrel-test", m_dir.path().toLocal8Bit().constData(), "tmpfs", 0, options.c_str()) == 0;
}

// A lazy unmount still detaches when files on it are open; it runs before m_dir is removed.
SmallFileSystem::~SmallFileSystem() {
    if (m_mounted)
        ::umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
}

// Whole blocks are written until one fails, then single bytes take the last partial space, so no
// byte is left free.
void SmallFileSystem::fill() {
    const int fd = ::open(file("fill").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const char one = 'f';
    while (::write(fd, &one, 1) > 0) {
    }
    ::close(fd);
}

// Every test program runs with its own settings, data and state folders, so no test reads the
// user's settings or writes into the user's log.
int main(int argc, char** argv) {
    // The folder lives until main returns; the variables are set before Qt starts, and the
    // programs the tests run inherit them.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", (config.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_STATE_HOME", (config.path() + QStringLiteral("/state")).toUtf8());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
