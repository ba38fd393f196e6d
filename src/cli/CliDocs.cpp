// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliDocs.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "cli/CliCommon.h"

namespace {
// What a command line of one command takes, read from its usage text.
struct TCommandShape {
    // Built as the group alone or "group verb"; the bash and zsh scripts use it as their case
    // label, and Shapes sorts on it.
    std::string name; // "engine show", "search"
    // Every option spelling from the usage, in order of first appearance and without repeats;
    // ShapeOf appends "--help" last.
    std::vector<std::string> options;
    // An option joins a set by the kind of placeholder that follows it; the scripts then offer
    // files, folders or nothing after that option.
    std::set<std::string> fileOptions, dirOptions, wordOptions; // options that take a value
    // Lowercase words taken from the usage, in the order they appear; repeats are kept.
    std::vector<std::string> choices;                           // fixed words ("netscape", "html")
    // Set when a positional placeholder reads as a file or folder; the scripts then also offer
    // file names.
    bool takesFiles = false;                                    // positional files (FILE.vse, PATH)
};

// The three ways the completion scripts handle an option's value or a positional word.
enum class TValueKind { File, Dir, Word };

// A placeholder names what it stands for: DIR a folder, FILE/PATH/OUT or a file name with its
// extension a file, anything else (K, N, TEXT, NAME) a word to type.
TValueKind KindOfPlaceholder(const std::string& p) {
    // DIR is tested first, so a placeholder such as "OUTDIR" counts as a folder even though it
    // also holds "OUT".
    if (p.find("DIR") != std::string::npos)
        return TValueKind::Dir;
    // Any dot makes a file, so "FILE.html" and "JSONFILE" are files, while "K" and "NAME" fall
    // through to Word.
    if (p.find("FILE") != std::string::npos || p.find("PATH") != std::string::npos ||
        p.find("OUT") != std::string::npos || p.find('.') != std::string::npos)
        return TValueKind::File;
    return TValueKind::Word;
}

// True when every character is a lowercase letter or '-', as in "netscape"; an empty token, or one
// with capitals or digits, is not a choice word. ShapeOf tests for a leading '-' before calling
// this, so options never reach it.
bool IsChoiceWord(const std::string& token) {
    return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || c == '-';
    });
}

// Empty pieces are dropped, so "-o||--out" gives two parts and an empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// Peels usage decoration off both ends, e.g. "[--json]" gives "--json" and "[ARGS...]" gives
// "ARGS".
std::string Trimmed(std::string token) {
    while (!token.empty() && (token.front() == '[' || token.front() == '(' || token.front() == '"'))
        token.erase(0, 1);
    // Repeats because trailing marks nest: "FILE...]" loses "]" first and then "...".
    for (;;) {
        if (token.size() >= 3 && token.compare(token.size() - 3, 3, "...") == 0)
            token.resize(token.size() - 3);
        else if (!token.empty() && (token.back() == ']' || token.back() == ')' || token.back() == '"'))
            token.pop_back();
        else
            break;
    }
    return token;
}

// Walks the usage word by word, keeping one word of look-behind in pendingOption. A word starting
// with '-' records option spellings. A lowercase word records choices. The first other word right
// after an option is taken as that option's value placeholder. Any remaining word is a positional.
TCommandShape ShapeOf(const CliCommand& c) {
    TCommandShape shape;
    shape.name = c.verb.empty() ? c.group : c.group + " " + c.verb;
    std::istringstream words(c.usage);
    std::string token;
    // The program's and the command's own names come first.
    const size_t skip = c.verb.empty() ? 2 : 3;
    std::vector<std::string> tokens;
    while (words >> token)
        tokens.push_back(token);
    // Cleared after a value or a choice, so only the word directly after an option can be its
    // value; a later option simply replaces it.
    std::string pendingOption; // an option whose value may follow
    for (size_t i = skip; i < tokens.size(); ++i) {
        const std::string t = Trimmed(tokens[i]);
        // A lone "|" between two spellings carries nothing by itself; the value step looks back
        // for it.
        if (t.empty() || t == "|")
            continue;
        if (t[0] == '-') {
            // "-o|--output", written without spaces, yields both spellings; each is stored once,
            // and the last one becomes pending.
            for (const std::string& option : Split(t, '|')) {
                if (std::find(shape.options.begin(), shape.options.end(), option) == shape.options.end())
                    shape.options.push_back(option);
                pendingOption = option;
            }
            continue;
        }
        // Only the first alternative decides, so "netscape|html" is taken whole as choices. A
        // choice also ends a pending option: in "--format html", "html" becomes a choice and
        // "--format" gets no value kind.
        if (IsChoiceWord(Split(t, '|').front())) {
            for (const std::string& word : Split(t, '|'))
                shape.choices.push_back(word);
            pendingOption.clear();
            continue;
        }
        if (!pendingOption.empty()) {
            // "-o | --output FILE": the value belongs to every spelling of the option.
            std::vector<std::string> spellings = {pendingOption};
            // Trace: with the tokens "-o", "|", "--output", "FILE" and i at "FILE", tokens[i-2] is
            // "|" and tokens[i-3] is "-o", so both "--output" and "-o" go into fileOptions. The i
            // >= 3 guard keeps the look-back inside the vector.
            if (i >= 3 && Trimmed(tokens[i - 2]) == "|" && Trimmed(tokens[i - 3])[0] == '-')
                spellings.push_back(Trimmed(tokens[i - 3]));
            for (const std::string& option : spellings) {
                switch (KindOfPlaceholder(t)) {
                case TValueKind::File:
                    shape.fileOptions.insert(option);
                    break;
                case TValueKind::Dir:
                    shape.dirOptions.insert(option);
                    break;
                case TValueKind::Word:
                    shape.wordOptions.insert(option);
                    break;
                }
            }
            pendingOption.clear();
            continue;
        }
        // Positional words name files and folders (FILE.vse, PATH), or are typed (NAME).
        if (KindOfPlaceholder(t) != TValueKind::Word)
            shape.takesFiles = true;
    }
    // Appended to every command unconditionally, whether or not its usage names it.
    shape.options.push_back("--help");
    return shape;
}

// One shape per registered command, sorted by name, so the generated case lists come out in the
// same order whatever order the commands registered in.
std::vector<TCommandShape> Shapes() {
    std::vector<TCommandShape> shapes;
    for (const CliCommand& c : RegisteredCommands())
        shapes.push_back(ShapeOf(c));
    std::sort(shapes.begin(), shapes.end(),
              [](const TCommandShape& a, const TCommandShape& b) { return a.name < b.name; });
    return shapes;
}

// The groups in order, each with its verbs ("" for a one-word command).
std::map<std::string, std::vector<std::string>> Groups() {
    std::map<std::string, std::vector<std::string>> groups;
    for (const CliCommand& c : RegisteredCommands()) {
        // Indexing creates the entry even for a one-word command, which then stands as a group
        // with no verbs; a verb registered twice is listed once.
        std::vector<std::string>& verbs = groups[c.group];
        if (!c.verb.empty() && std::find(verbs.begin(), verbs.end(), c.verb) == verbs.end())
            verbs.push_back(c.verb);
    }
    // The map already orders the groups by name; sorting each verb list makes the whole output
    // alphabetical.
    for (auto& [group, verbs] : groups)
        std::sort(verbs.begin(), verbs.end());
    return groups;
}

// The group names in the map's alphabetical order, used as the candidates for the first word.
std::vector<std::string> GroupNames(const std::map<std::string, std::vector<std::string>>& groups) {
    std::vector<std::string> names;
    names.reserve(groups.size());
    for (const auto& entry : groups)
        names.push_back(entry.first);
    return names;
}

// Words are separated by single spaces with no leading space; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// Keeps the set's sorted order.
std::string Joined(const std::set<std::string>& words) {
    return Joined(std::vector<std::string>(words.begin(), words.end()));
}

// Text as roff reads it: backslashes and minus signs escaped, no line taken for a request.
std::string Roff(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // lineStart is true at the very start and after each newline, so a line opening with '.'
        // or '\'' gets "\&" in front and roff prints it as text. For example, "--json" becomes
        // "\-\-json".
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        // Skipped so that "questrel-cli engine show FILE.vse [--json]" starts at "FILE.vse" and a
        // one-word command such as "search" starts after two words; this relies on every usage
        // text opening with the program name and the command's own words.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// The name goes into .TH upper-cased as section 1 with an empty date field. The footer is joined
// by literal concatenation, so the version macro must expand to a string literal. The description
// `what` is not passed through Roff, so it must already be valid roff.
std::string ManHeader(const std::string& name, const std::string& what) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return ".TH " + upper + " 1 \"\" \"Questrel " QUESTREL_VERSION "\" \"User Commands\"\n.SH NAME\n" +
           Roff(name) + " \\- " + what + "\n";
}

// Already in roff and shared by both pages, so it is appended as is.
const char* const kFilesSection = ".SH FILES\n"
                                  ".TP\n.I ~/.config/Tarnwell/Questrel.conf\nThe settings.\n"
                                  ".TP\n.I ~/.local/share/Questrel/\nThe user's engines, categories, "
                                  "installed packages and recovery files.\n"
                                  ".TP\n.I ~/.local/state/Questrel/\nThe log, the engines' rest and "
                                  "statistics.\n"
                                  ".TP\n.I /usr/share/questrel/\nThe default engine library, the "
                                  "interface languages and the help pages.\n";

// Ends on a .TP entry so that each page can append its own .TP entries to the same ENVIRONMENT
// section.
const char* const kEnvironmentSection =
    ".SH ENVIRONMENT\n"
    ".TP\n.B QUESTREL_DATA_DIR\nThe user's data folder, as \\-\\-data\\-dir gives it.\n"
    ".TP\n.BR XDG_CONFIG_HOME \", \" XDG_DATA_HOME \", \" XDG_STATE_HOME\n"
    "Where the settings, the user's files and the log live.\n"
    ".TP\n.BR http_proxy \", \" https_proxy \", \" no_proxy\n"
    "The proxy, when the settings name none.\n";
} // namespace

// Sections follow one another in a fixed order. COMMANDS lists the commands in registration order,
// unlike the sorted completion scripts.
std::string CliManPage() {
    std::string out = ManHeader("questrel-cli", "query search engines and handle Questrel's files from "
                                                "the command line");
    out += ".SH SYNOPSIS\n.B questrel\\-cli\n.I COMMAND\n.RI [ ARGS ...]\n";
    out += ".SH DESCRIPTION\n" +
           Roff("questrel-cli runs Questrel's searches, link checks, local searches and imports, and reads "
                "and writes its engine, category, session and package files, for scripts and terminals. "
                "Text output is for people; --json prints one JSON object (see /usr/share/doc/questrel/"
                "json.md). Progress goes to standard error, only when it is a terminal.\n");
    out += ".SH COMMANDS\n";
    for (const CliCommand& c : RegisteredCommands()) {
        // The usage sits between .nf and .fi, so its spacing and line breaks print as written.
        out += ".SS \"" + Roff(c.verb.empty() ? c.group : c.group + " " + c.verb) + "\"\n.nf\n" +
               Roff(c.usage) + "\n.fi\n.PP\n";
        // Paragraphs of the summary stay paragraphs.
        std::string summary = c.summary;
        // Each blank line ends a paragraph: "A.\n\nB." gives "A.", a ".PP" request, then "B.". The
        // search restarts at 0 because the paragraph just written has been erased from the front.
        for (size_t at = summary.find("\n\n"); at != std::string::npos; at = summary.find("\n\n")) {
            out += Roff(summary.substr(0, at)) + "\n.PP\n";
            summary.erase(0, at + 2);
        }
        out += Roff(summary) + "\n";
    }
    out += ".SH OPTIONS\n.TP\n.B \\-\\-help\nPrints the commands, or a command's usage.\n"
           ".TP\n.B \\-\\-version\nPrints the version.\n";
    out += ".SH EXIT STATUS\n.TP\n.B 0\nSuccess.\n.TP\n.B 1\nA failure: unreadable or malformed input, a "
           "file that could not be written whole, a run where nothing could run, a link found bad by "
           "validate.\n.TP\n.B 2\nWrong usage.\n.TP\n.B 130\nA search or validate run ended by "
           "Ctrl+C (validate also by SIGTERM); what was done is kept.\n";
    out += kEnvironmentSection;
    // Appended right after kEnvironmentSection, so it lands inside ENVIRONMENT rather than after
    // FILES.
    out += ".TP\n.B QUESTREL_PROXY_PASSWORD\nThe proxy password for \\-\\-proxy\\-user USER.\n";
    out += kFilesSection;
    out += ".SH SEE ALSO\n.BR questrel (1)\n";
    return out;
}

// The same skeleton as CliManPage, but with a fixed synopsis and options and no command table.
std::string DesktopManPage() {
    std::string out = ManHeader("questrel", "search many web search engines at once and keep the results "
                                            "in sessions");
    out += ".SH SYNOPSIS\n.B questrel\n.RB [ \\-\\-data\\-dir\n.IR DIR ]\n.RI [ SESSION.vns \" | \" "
           "PACKAGE.vnp ]\n";
    out += ".SH DESCRIPTION\n" +
           Roff("Questrel queries the web search engines of a category at once, picks the result links out "
                "of their pages and merges them into a session of folders and records. Sessions also hold "
                "local file hits, imported bookmarks and hand-made records. A session file given on the "
                "command line is opened; an engine package is installed after start-up.\n");
    out += ".SH OPTIONS\n.TP\n.BI \\-\\-data\\-dir \" DIR\"\nKeeps the user's engines, categories and "
           "packages in DIR instead of the user's data folder.\n.TP\n.B \\-\\-help\nPrints the usage.\n"
           ".TP\n.B \\-\\-version\nPrints the version.\n";
    out += kEnvironmentSection;
    // Continues the ENVIRONMENT section opened by kEnvironmentSection.
    out += ".TP\n.BR LC_ALL \", \" LC_MESSAGES \", \" LANG\nThe interface language at the first start.\n";
    out += kFilesSection;
    out += ".SH SEE ALSO\n.BR questrel\\-cli (1)\n";
    return out;
}

namespace {
// The generated function works in steps. The first word comes from the group names. For a group
// with verbs, the second word comes from its verbs, and the command becomes "group verb". A
// per-command case then fills options, files, dirs, words, choices and positional. Finally the
// previous word is checked against those option sets, and if none matches, options are offered for
// "-" words, otherwise choices plus files when positional is 1.
std::string BashCompletion() {
    const std::map<std::string, std::vector<std::string>> groups = Groups();
    const std::vector<std::string> names = GroupNames(groups);
    std::string out = "# bash completion for questrel-cli, made from its command table\n"
                      "_questrel_cli() {\n"
                      "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                      "    COMPREPLY=()\n"
                      "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
                      "        COMPREPLY=($(compgen -W \"" +
                      Joined(names) +
                      " --help --version\" -- \"$cur\"))\n"
                      "        return\n"
                      "    fi\n"
                      "    local command=${COMP_WORDS[1]}\n"
                      "    case $command in\n";
    // Groups without verbs get no branch here, so their command stays one word and still matches
    // the shape name in the next case.
    for (const auto& [group, verbs] : groups)
        if (!verbs.empty())
            out += "    " + group + ")\n        if [ \"$COMP_CWORD\" -eq 2 ]; then\n" +
                   "            COMPREPLY=($(compgen -W \"" + Joined(verbs) + "\" -- \"$cur\"))\n" +
                   "            return\n        fi\n        command=\"" + group + " ${COMP_WORDS[2]}\" ;;\n";
    out += "    esac\n    local options='' files='' dirs='' words='' choices='' positional=0\n"
           "    case $command in\n";
    // Each list is single-quoted here and later expanded unquoted, so the words split on spaces.
    for (const TCommandShape& s : Shapes())
        out += "    \"" + s.name + "\") options='" + Joined(s.options) + "' files='" + Joined(s.fileOptions) +
               "' dirs='" + Joined(s.dirOptions) + "' words='" + Joined(s.wordOptions) + "' choices='" +
               Joined(s.choices) + "' positional=" + (s.takesFiles ? "1" : "0") + " ;;\n";
    // An unknown command returns with no candidates. After an option from $words nothing is
    // offered, since its value must be typed.
    out += "    *) return ;;\n    esac\n"
           "    local o\n"
           "    for o in $files; do [ \"$prev\" = \"$o\" ] && { COMPREPLY=($(compgen -f -- \"$cur\")); "
           "return; }; done\n"
           "    for o in $dirs; do [ \"$prev\" = \"$o\" ] && { COMPREPLY=($(compgen -d -- \"$cur\")); "
           "return; }; done\n"
           "    for o in $words; do [ \"$prev\" = \"$o\" ] && return; done\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    COMPREPLY=($(compgen -W \"$choices\" -- \"$cur\"))\n"
           "    [ \"$positional\" = 1 ] && COMPREPLY+=($(compgen -f -- \"$cur\"))\n"
           "}\n"
           "complete -o filenames -o bashdefault -F _questrel_cli questrel-cli\n";
    return out;
}

// Follows the bash script step by step. In zsh, words[1] is the program name, so the group is
// words[2] and the verb words[3].
std::string ZshCompletion() {
    const std::map<std::string, std::vector<std::string>> groups = Groups();
    const std::vector<std::string> names = GroupNames(groups);
    std::string out =
        "#compdef questrel-cli\n# zsh completion for questrel-cli, made from its command table\n"
        "_questrel-cli() {\n"
        "    local command prev=${words[CURRENT-1]}\n"
        "    if (( CURRENT == 2 )); then\n"
        "        compadd -- " +
        Joined(names) +
        " --help --version\n"
        "        return\n"
        "    fi\n"
        "    command=${words[2]}\n"
        "    case $command in\n";
    for (const auto& [group, verbs] : groups)
        if (!verbs.empty())
            out += "    " + group + ")\n        if (( CURRENT == 3 )); then\n            compadd -- " +
                   Joined(verbs) + "\n            return\n        fi\n        command=\"" + group +
                   " ${words[3]}\" ;;\n";
    out += "    esac\n    local -a options files dirs values choices\n    local positional=0\n"
           "    case $command in\n";
    for (const TCommandShape& s : Shapes())
        out += "    \"" + s.name + "\") options=(" + Joined(s.options) + ") files=(" + Joined(s.fileOptions) +
               ") dirs=(" + Joined(s.dirOptions) + ") values=(" + Joined(s.wordOptions) + ") choices=(" +
               Joined(s.choices) + ") positional=" + (s.takesFiles ? "1" : "0") + " ;;\n";
    // The (Ie) subscript gives the index of an exact match, or 0 when there is none, so a nonzero
    // result means the previous word is one of those options. _message shows a hint instead of
    // candidates.
    out += "    *) return 1 ;;\n    esac\n"
           "    if (( ${files[(Ie)$prev]} )); then _files; return; fi\n"
           "    if (( ${dirs[(Ie)$prev]} )); then _directories; return; fi\n"
           "    if (( ${values[(Ie)$prev]} )); then _message 'value'; return; fi\n"
           "    if [[ $PREFIX == -* ]]; then compadd -- $options; return; fi\n"
           "    (( ${#choices} )) && compadd -- $choices\n"
           "    (( positional )) && _files\n"
           "}\n"
           "_questrel-cli \"$@\"\n";
    return out;
}

// Made of declarative complete lines instead of a function. "-f" turns off file completion for
// every line, so files appear only where a later line adds -F or -r -F.
std::string FishCompletion() {
    const std::map<std::string, std::vector<std::string>> groups = Groups();
    const std::vector<std::string> names = GroupNames(groups);
    std::string out = "# fish completion for questrel-cli, made from its command table\n"
                      "complete -c questrel-cli -f\n"
                      "complete -c questrel-cli -n '__fish_use_subcommand' -a '" +
                      Joined(names) + "'\n" +
                      "complete -c questrel-cli -n '__fish_use_subcommand' -l version\n";
    // A group's verbs are offered once the group is on the line and none of its verbs is yet.
    for (const auto& [group, verbs] : groups)
        if (!verbs.empty())
            out += "complete -c questrel-cli -n '__fish_seen_subcommand_from " + group +
                   "; and not __fish_seen_subcommand_from " + Joined(verbs) + "' -a '" + Joined(verbs) +
                   "'\n";
    // One block per command in registration order, with the shape computed again from the command.
    // The condition needs both the group and the verb to have been seen.
    for (const CliCommand& c : RegisteredCommands()) {
        const TCommandShape s = ShapeOf(c);
        std::string condition = "__fish_seen_subcommand_from " + c.group;
        if (!c.verb.empty())
            condition += "; and __fish_seen_subcommand_from " + c.verb;
        const std::string prefix = "complete -c questrel-cli -n '" + condition + "'";
        for (const std::string& option : s.options) {
            // "--output" becomes "-l output" and "-o" becomes "-s o".
            std::string spelling =
                option.compare(0, 2, "--") == 0 ? " -l " + option.substr(2) : " -s " + option.substr(1);
            std::string value;
            // The order of tests means file beats folder beats word when an option sits in more
            // than one set.
            if (s.fileOptions.count(option))
                value = " -r -F";
            else if (s.dirOptions.count(option))
                value = " -r -a '(__fish_complete_directories)'";
            else if (s.wordOptions.count(option))
                value = " -r";
            out += prefix + spelling + value + "\n";
        }
        if (!s.choices.empty())
            out += prefix + " -a '" + Joined(s.choices) + "'\n";
        if (s.takesFiles)
            out += prefix + " -F\n";
    }
    return out;
}
} // namespace

// Only the exact lowercase names match; any other name gives an empty string.
std::string Completions(const std::string& shell) {
    if (shell == "bash")
        return BashCompletion();
    if (shell == "zsh")
        return ZshCompletion();
    if (shell == "fish")
        return FishCompletion();
    return {};
}
