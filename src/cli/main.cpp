// SPDX-License-Identifier: GPL-3.0-or-later
// questrel-cli: the core driven from the command line.

#include <QCoreApplication>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/CliDocs.h"
#include "cli/HandOver.h"

// Lists every registered command's usage and summary, in the order RegisteredCommands returns
// them.
static void PrintOverallHelp() {
    std::cout << "usage: questrel-cli COMMAND [ARGS...]\n\nCommands:\n";
    for (const CliCommand& c : RegisteredCommands())
        std::cout << "  " << c.usage << "\n      " << c.summary << "\n";
    std::cout << "\nEvery command takes --help. Exit codes: 0 success, 1 failure, 2 wrong usage, 130 stopped "
                 "by Ctrl+C.\n";
}

int main(int argc, char** argv) {
#ifdef QUESTREL_CLI_HANDS_OVER
    // This is decided on the raw arguments before any Qt application object exists; when RunsHere
    // says no, the process is handed over and its result returned.
    if (!RunsHere(std::vector<std::string>(argv + 1, argv + argc)))
        return HandOver(argv);
#endif
    // Constructed before any command runs, so every command finds the application object already
    // there.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("questrel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUESTREL_VERSION));

    std::vector<std::string> args(argv + 1, argv + argc);
    // No arguments prints the help but still counts as wrong usage.
    if (args.empty()) {
        PrintOverallHelp();
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintOverallHelp();
        return kExitOk;
    }
    if (args[0] == "--version") {
        std::cout << "questrel-cli " << QUESTREL_VERSION << "\n";
        return kExitOk;
    }
    // Hidden: the build makes the manual pages and the shell completions with these.
    if (args[0] == "--help-man") {
        // Without a second argument, the page for questrel-cli is printed.
        const std::string program = args.size() >= 2 ? args[1] : "questrel-cli";
        if (program != "questrel-cli" && program != "questrel") {
            std::cerr << "questrel-cli: --help-man takes questrel or questrel-cli\n";
            return kExitUsage;
        }
        std::cout << (program == "questrel" ? DesktopManPage() : CliManPage());
        return kExitOk;
    }
    if (args[0] == "--completions") {
        const std::string script = Completions(args.size() >= 2 ? args[1] : std::string());
        // Completions returns an empty script for a shell name it does not know, and that is
        // reported as wrong usage.
        if (script.empty()) {
            std::cerr << "questrel-cli: --completions takes bash, zsh or fish\n";
            return kExitUsage;
        }
        std::cout << script;
        return kExitOk;
    }

    // The first argument names a group. Commands are tried in registration order and the first
    // match runs. A command with an empty verb takes every argument after the group; any other
    // needs the second argument to equal its verb and gets the rest.
    const std::string group = args[0];
    const std::vector<CliCommand>& commands = RegisteredCommands();
    bool groupKnown = false;
    for (const CliCommand& c : commands) {
        if (c.group != group)
            continue;
        groupKnown = true;
        // A verbless command reached in the loop returns at once, so commands of its group
        // registered after it are never tried.
        if (c.verb.empty())
            return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
        if (args.size() >= 2 && args[1] == c.verb)
            return c.run(std::vector<std::string>(args.begin() + 2, args.end()));
    }
    // The group is known but no verb matched. --help or -h lists the group's commands and
    // succeeds; anything else is a usage error that lists their usages.
    if (groupKnown) {
        if (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h")) {
            for (const CliCommand& c : commands)
                if (c.group == group)
                    std::cout << "usage: " << c.usage << "\n      " << c.summary << "\n";
            return kExitOk;
        }
        std::cerr << "questrel-cli: unknown " << group << " command"
                  << (args.size() >= 2 ? " \"" + args[1] + "\"" : std::string()) << "\n";
        for (const CliCommand& c : commands)
            if (c.group == group)
                std::cerr << "usage: " << c.usage << "\n";
        return kExitUsage;
    }
    // Nothing is registered under this group name.
    std::cerr << "questrel-cli: unknown command \"" << group << "\" (see questrel-cli --help)\n";
    return kExitUsage;
}
