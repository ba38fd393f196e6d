// SPDX-License-Identifier: GPL-3.0-or-later
// package show / package make / package install

#include <QFileInfo>
#include <iostream>

#include "cli/CliCommon.h"
#include "core/authoring/PackageInstaller.h"
#include "core/authoring/PackageMaker.h"
#include "core/authoring/PackageReader.h"
#include "core/engines/CategoryLibrary.h"
#include "core/shell/AppPaths.h"
#include "core/shell/finder_utils.h"

namespace {
// The three commands are declared ahead so that their run functions can print usage before the
// definitions below.
extern const CliCommand kShow;
extern const CliCommand kMake;
extern const CliCommand kInstall;

// Package texts come from strangers: no control character reaches the terminal.
std::string printable(const std::string& bytes) {
    // The text goes through BytesToQString and QStringToBytes before masking. Each byte below
    // 0x20, and 0x7f, becomes '?': "a\x1b[2J" prints as "a?[2J". Bytes of 0x80 and above are kept,
    // so UTF-8 letters pass.
    std::string out = QStringToBytes(BytesToQString(bytes));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

int packageFailure(const std::string& path, const TPackageFailure& failure) {
    // The whole message is masked, since both the path and the failure text can carry bytes from
    // the package.
    return Failure(printable(path + ": " + failure.Describe()));
}

int runShow(const std::vector<std::string>& args) {
    int exitCode = kExitOk;
    // OneFileArgs handles help, the options and the single file. When it returns nothing, exitCode
    // holds the code to return.
    const std::optional<ArgReader> options = OneFileArgs(kShow, args, {"--json"}, "package", exitCode);
    if (!options)
        return exitCode;
    const ArgReader& a = *options;
    const std::string path = a.positional()[0];
    TPackageReader package;
    if (!package.OpenFile(path))
        return packageFailure(path, package.Failure());
    const TPackageInfo& info = package.Info();
    // The JSON form also lists Files, which the text form leaves out. Its strings are not passed
    // through printable.
    if (a.has("--json")) {
        JsonWriter json;
        json.beginObject();
        json.field("Name", info.Name);
        json.field("Contacts", info.Contacts);
        json.field("Comments", info.Comments);
        json.field("Version", info.Version);
        json.beginArray("Categories");
        for (const std::string& c : info.Categories)
            json.string(c);
        json.endArray();
        json.beginArray("Files");
        for (const std::string& f : info.Files)
            json.string(f);
        json.endArray();
        json.beginArray("entries");
        for (const TPackageEntry& e : package.Entries())
            json.string(e.Name);
        json.endArray();
        json.endObject();
        std::cout << json.str() << "\n";
        return kExitOk;
    }
    std::cout << "Package:   " << printable(info.Name) << "\n"
              << "Version:   " << printable(info.Version) << "\n"
              << "Contacts:  " << printable(info.Contacts) << "\n"
              << "Comments:  " << printable(info.Comments) << "\n"
              << "\nCategories (" << info.Categories.size() << "):\n";
    for (const std::string& c : info.Categories)
        std::cout << "  " << printable(c) << "\n";
    std::cout << "\nEntries (" << package.Entries().size() << "):\n";
    for (const TPackageEntry& e : package.Entries())
        std::cout << "  " << printable(e.Name) << "\n";
    return kExitOk;
}

int runMake(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kMake);
        return kExitOk;
    }
    // -o is the short form of --output.
    std::vector<std::string> named = args;
    // The rewrite works on a copy before ArgReader sees the words, so ArgReader only has to know
    // --output.
    for (std::string& arg : named)
        if (arg == "-o")
            arg = "--output";
    ArgReader a(named,
                {"--category", "--output", "--name", "--version", "--contacts", "--comments", "--data-dir"},
                {});
    if (!a.ok())
        return UsageError(kMake, a.error());
    // Positional words are refused; categories and the output are given only through their
    // options.
    if (!a.positional().empty() || !a.has("--category") || !a.has("--output"))
        return UsageError(kMake, "--category and -o FILE.vnp are expected");
    TPackageInfo values;
    values.Name = a.value("--name", "user package");
    values.Contacts = a.value("--contacts", "http://");
    values.Comments = a.value("--comments", "<comments & copyrights>");
    values.Version = a.value("--version", "1");
    bool numeric = false;
    // toInt with the ok flag refuses text such as "1.5" or "abc". The number must also lie from 1
    // to 1000.
    const int version = QString::fromStdString(values.Version).toInt(&numeric);
    if (!numeric || version < 1 || version > 1000)
        return UsageError(kMake, "--version takes a whole number from 1 to 1000");
    // The stored version is rewritten from the parsed number, so "007" is kept as "7".
    values.Version = std::to_string(version);
    // The name must pass both the package-name check and the folder-name check.
    if (!IsValidPackageName(values.Name) || !IsValidPackageFolderName(values.Name))
        return UsageError(kMake,
                          "--name must not be empty, \".\" or \"..\", nor hold any of < > \" [ ] | / \\ :");

    // A category is named by its key (PACKAGE\CATEGORY) in the library or by its file.
    const std::string appPath = ResolveUserDataPath(a.value("--data-dir"));
    std::vector<std::string> categories;
    for (const std::string& c : a.values("--category")) {
        // An existing file wins over a key of the same text and is stored as an absolute path.
        if (QFileInfo(QString::fromStdString(c)).isFile()) {
            categories.push_back(QFileInfo(QString::fromStdString(c)).absoluteFilePath().toStdString());
            continue;
        }
        std::string package, category;
        if (!SplitCategoryKey(c, package, category))
            return UsageError(kMake, "not a category file nor a key PACKAGE\\CATEGORY: " + c);
        // A key becomes the category's file path in the library under appPath; that file is not
        // checked for here.
        categories.push_back(CategoryFilePath(appPath, c));
    }
    const std::string out = WithExactExtension(a.value("--output"), ".vnp");
    TPackageMakeResult result;
    // The category paths are sorted before packing. On failure, result.Failure says why.
    if (!MakePackage(out, values, SortedCategoryPaths(categories), result, appPath))
        return Failure(result.Failure.Describe());
    std::cout << "Wrote " << out << " (" << result.Archived.size() << " entries)\n";
    return kExitOk;
}

int runInstall(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kInstall);
        return kExitOk;
    }
    ArgReader a(args, {"--data-dir"}, {"--replace"});
    if (!a.ok())
        return UsageError(kInstall, a.error());
    if (a.positional().size() != 1)
        return UsageError(kInstall, "one package file is expected");
    const std::string path = a.positional()[0];
    TPackageReader package;
    if (!package.OpenFile(path))
        return packageFailure(path, package.Failure());
    TInstallResult result;
    // Without --replace, an installed package of the same name is not overwritten, per the
    // command's help text.
    if (!InstallPackageFiles(package, ResolveUserDataPath(a.value("--data-dir")), result, a.has("--replace")))
        return packageFailure(path, result.Failure);
    std::cout << "Installed package \"" << printable(package.Info().Name) << "\" into "
              << printable(result.PackageFolder) << " (" << result.Files.size() << " files)\n";
    // ReplacedKeptIn is non-empty only when an older package folder was put aside.
    if (!result.ReplacedKeptIn.empty())
        std::cout << "The replaced package folder is kept in " << printable(result.ReplacedKeptIn) << "\n";
    // Each category is printed as its key PACKAGE\CATEGORY.
    for (const std::string& c : package.Info().Categories)
        std::cout << "  category " << printable(package.Info().Name + "\\" + c) << "\n";
    return kExitOk;
}

const CliCommand kShow{"package", "show", "questrel-cli package show FILE.vnp [--json]",
                       "Prints an engine package's description, categories and entries.", runShow};
const CliCommand kMake{
    "package", "make",
    "questrel-cli package make --category KEY|FILE.vnc... (-o | --output) FILE.vnp [--name NAME]\n"
    "                          [--version N] [--contacts TEXT] [--comments TEXT] [--data-dir DIR]",
    "Makes an engine package of categories with their icons and engine files.", runMake};
const CliCommand kInstall{"package", "install",
                          "questrel-cli package install FILE.vnp [--replace] [--data-dir DIR]",
                          "Installs an engine package into the user's engine library; over an installed "
                          "package of the same name only with --replace, which keeps the replaced folder "
                          "aside in the library.",
                          runInstall};
const CliRegistrar r1(kShow);
const CliRegistrar r2(kMake);
const CliRegistrar r3(kInstall);
} // namespace
