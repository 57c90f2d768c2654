#include "cli/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

#include "base/messages.h"

namespace cli {

namespace {

// getopt_long's code of the option at index i of the table (past every
// character, so that it never clashes with a short option).
constexpr int kLongCodeBase = 256;

// One side of WIDTHxHEIGHT.
bool ParseSide(std::string_view text, int maxSide, int& side)
{
    // from_chars would accept a leading minus, so the first character has to be a digit; the empty
    // test comes first because front() needs a character.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    int value = 0;
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "800x600x2" is split at its first x, and the height "600x2"
    // fails here because reading stops at the second x. A number too large for int fails through
    // the error code.
    if (code != std::errc() || end != text.data() + text.size()) return false;
    if (value < 1 || value > maxSide) return false;
    side = value;
    return true;
}

}  // namespace

const char* ProjectVersion() { return QUENMARK_VERSION; }

bool ParsePictureSize(std::string_view text, int maxSide, int& width, int& height)
{
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) return false;
    int w = 0;
    int h = 0;
    // Both sides are read into locals first, so width and height keep their old values when either
    // side is refused.
    if (!ParseSide(text.substr(0, cross), maxSide, w) ||
        !ParseSide(text.substr(cross + 1), maxSide, h)) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

CCommandLine::CCommandLine(std::string program, std::string usage, std::string description)
    : program_(std::move(program)), usage_(std::move(usage)), description_(std::move(description))
{
}

void CCommandLine::Add(Option option) { options_.push_back(std::move(option)); }

void CCommandLine::AddFlag(const std::string& name, char shortName, const std::string& help,
                           FlagHandler onSeen)
{
    // The empty value name is what marks a flag: Parse and HelpText both go by it.
    Add({name, shortName, "", help, std::move(onSeen), nullptr});
}

void CCommandLine::AddValue(const std::string& name, char shortName, const std::string& valueName,
                            const std::string& help, ValueHandler onValue)
{
    // valueName must not be empty, or Parse would register the option as taking no value and
    // onValue would get an empty string.
    Add({name, shortName, valueName, help, nullptr, std::move(onValue)});
}

void CCommandLine::SetArguments(ArgumentsHandler onArguments)
{
    onArguments_ = std::move(onArguments);
}

void CCommandLine::SetEpilogue(const std::string& text) { epilogue_ = text; }

// Words a refusal from what getopt_long leaves behind. Code ':' means a missing value; otherwise a
// long code in optionCode means a value given to an option that takes none, a character means an
// unknown short option, and 0 means a long name that matched nothing or several, which is then
// looked up from argument.
std::string CCommandLine::RefusalText(int code, int optionCode, const char* argument) const
{
    // the option a code stands for, as the user would write it
    const auto spelled = [&](int which) -> std::string {
        if (which >= kLongCodeBase) {
            // Undoes the numbering of Parse: with 3 options in the table, 256 to 258 are theirs,
            // 259 is --help and 260 is --version.
            const auto index = static_cast<std::size_t>(which - kLongCodeBase);
            if (index < options_.size()) return "--" + options_[index].name;
            return index == options_.size() ? "--help" : "--version";
        }
        return std::string("-") + static_cast<char>(which);
    };
    const auto valueNameOf = [&](int which) -> std::string {
        for (std::size_t i = 0; i < options_.size(); ++i) {
            const Option& option = options_[i];
            if (which == static_cast<int>(kLongCodeBase + i) ||
                (option.shortName != 0 && which == option.shortName)) {
                return option.valueName;
            }
        }
        return "";
    };

    if (code == ':') {
        const std::string valueName = valueNameOf(optionCode);
        return "option '" + spelled(optionCode) + "' needs a value" +
               (valueName.empty() ? "" : " (" + valueName + ")");
    }
    if (optionCode >= kLongCodeBase) return "option '" + spelled(optionCode) + "' takes no value";
    if (optionCode != 0) return "unknown option '" + spelled(optionCode) + "'";

    // a long option that names none, or more than one by its beginning
    std::string_view text = argument != nullptr ? argument : "";
    // Drops an attached value, so "--si=3" is reported as "--si"; without '=', find gives npos and
    // the text stays whole.
    text = text.substr(0, text.find('='));
    // Skips the two dashes; the min keeps substr from throwing on a shorter text.
    const std::string_view prefix = text.substr(std::min<std::size_t>(2, text.size()));
    std::string candidates;
    int matches = 0;
    for (const Option& option : options_) {
        if (!prefix.empty() && std::string_view(option.name).starts_with(prefix)) {
            candidates += (matches++ == 0 ? "--" : ", --") + option.name;
        }
    }
    if (matches > 1) return "ambiguous option '" + std::string(text) + "' (" + candidates + ")";
    return "unknown option '" + std::string(text) + "'";
}

ParseOutcome CCommandLine::Parse(int argc, const char* const* argv)
{
    error_.clear();

    // the table: every option, then --help and --version
    std::vector<option> longOptions;
    std::string shortOptions = "-:h";  // in order, quiet, -h for help
    for (std::size_t i = 0; i < options_.size(); ++i) {
        const Option& entry = options_[i];
        const bool takesValue = !entry.valueName.empty();
        // With a null flag pointer getopt_long returns the last field, the option's code. The
        // entry borrows the name's characters, so options_ must not change while parsing runs.
        longOptions.push_back({entry.name.c_str(), takesValue ? required_argument : no_argument,
                               nullptr, static_cast<int>(kLongCodeBase + i)});
        if (entry.shortName != 0) {
            shortOptions += entry.shortName;
            if (takesValue) shortOptions += ':';
        }
    }
    const int helpCode = static_cast<int>(kLongCodeBase + options_.size());
    const int versionCode = helpCode + 1;
    longOptions.push_back({"help", no_argument, nullptr, helpCode});
    longOptions.push_back({"version", no_argument, nullptr, versionCode});
    // getopt_long finds the end of the table by this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long takes a mutable vector; in its in-order mode ("-" first)
    // it neither reorders it nor writes into the strings
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
    args.push_back(nullptr);

    bool help = false;
    bool version = false;
    std::vector<std::string> arguments;
    opterr = 0;
    optind = 0;  // glibc: start afresh, as for a new command line
    while (true) {
        const int code =
            getopt_long(argc, args.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) break;
        // Help and version are noted before the error test below, so a later --help still counts
        // after a bad option.
        if (code == 'h' || code == helpCode) {
            help = true;
            continue;
        }
        if (code == versionCode) {
            version = true;
            continue;
        }
        // Once an error is set no more handlers run, but those already called have had their
        // effect.
        if (!error_.empty()) continue;  // only --help and --version count from here on
        if (code == 1) {
            // Code 1 is in-order mode's way of returning an argument that is not an option.
            arguments.emplace_back(optarg);
            continue;
        }
        if (code == '?' || code == ':') {
            // getopt_long has already stepped past a refused long option, so it sits at optind -
            // 1.
            error_ = RefusalText(code, optopt, args[static_cast<std::size_t>(optind - 1)]);
            continue;
        }
        // an option of the table, by its long code or its short name
        std::size_t index = options_.size();
        if (code >= kLongCodeBase) {
            index = static_cast<std::size_t>(code - kLongCodeBase);
        } else {
            for (std::size_t i = 0; i < options_.size(); ++i) {
                if (options_[i].shortName == code) index = i;
            }
        }
        if (index >= options_.size()) continue;
        const Option& entry = options_[index];
        if (entry.onValue) {
            const std::string value = optarg != nullptr ? optarg : "";
            std::string reason;
            if (!entry.onValue(value, reason)) {
                error_ = reason.empty() ? "bad value '" + value + "' for --" + entry.name : reason;
            }
        } else if (entry.onSeen) {
            entry.onSeen();
        }
    }
    // what follows "--"
    for (int i = optind; i < argc; ++i) arguments.emplace_back(argv[i]);

    // Help wins over version, and both discard an error: a bad value followed by --help gives
    // Help. The arguments handler is not run for either.
    if (help || version) {
        error_.clear();
        return help ? ParseOutcome::Help : ParseOutcome::Version;
    }
    // Runs even when there are no arguments, so the handler can refuse an empty list.
    if (error_.empty() && onArguments_) {
        std::string reason;
        if (!onArguments_(arguments, reason)) error_ = reason.empty() ? "bad arguments" : reason;
    }
    return error_.empty() ? ParseOutcome::Run : ParseOutcome::Error;
}

std::string CCommandLine::HelpText() const
{
    struct Row {
        std::string left;
        std::string help;
    };
    std::vector<Row> rows;
    for (const Option& entry : options_) {
        // Both beginnings are eight characters wide, so long names line up with or without a short
        // one.
        std::string left = entry.shortName != 0 ? std::string("  -") + entry.shortName + ", --"
                                                : std::string("      --");
        left += entry.name;
        if (!entry.valueName.empty()) left += " " + entry.valueName;
        rows.push_back({left, entry.help});
    }
    rows.push_back({"  -h, --help", "print this text and exit"});
    rows.push_back({"      --version", "print the version and exit"});
    std::size_t column = 0;
    for (const Row& row : rows) column = std::max(column, row.left.size());
    // Leaves two spaces after the longest left part. With no options added that is "
    // --version", 15 characters, so the help starts after 17 and "  -h, --help", 12 long, gets 5
    // spaces.
    column += 2;

    std::string text = usage_;
    if (!description_.empty()) text += "\n" + description_;
    text += "\nOptions:\n";
    for (const Row& row : rows) {
        // help lines after the first start in the same column
        std::string line = row.left + std::string(column - row.left.size(), ' ');
        for (char c : row.help) {
            line += c;
            if (c == '\n') line += std::string(column, ' ');
        }
        text += line + "\n";
    }
    if (!epilogue_.empty()) text += "\n" + epilogue_;
    return text;
}

std::string CCommandLine::VersionText() const
{
    return program_ + " (Quenmark) " + ProjectVersion() + "\n";
}

int CCommandLine::Report(ParseOutcome outcome) const
{
    switch (outcome) {
    case ParseOutcome::Help:
        std::fputs(HelpText().c_str(), stdout);
        std::fflush(stdout);
        return 0;
    case ParseOutcome::Version:
        std::fputs(VersionText().c_str(), stdout);
        std::fflush(stdout);
        return 0;
    case ParseOutcome::Error:
        // the reason quotes the arguments: made printable, as file names are
        std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), field::PrintableName(error_).c_str(),
                     usage_.c_str());
        return kUsageStatus;
    case ParseOutcome::Run: break;
    }
    return 0;
}

void AddSizeOption(CCommandLine& commandLine, int maxSide, const std::string& help, int& width,
                   int& height)
{
    // The handler keeps references to width and height, so both must outlive every Parse of
    // commandLine; a refused size leaves them as they were.
    commandLine.AddValue("size", 0, "WIDTHxHEIGHT", help,
                         [maxSide, &width, &height](const std::string& value, std::string& error) {
                             if (ParsePictureSize(value, maxSide, width, height)) return true;
                             error = "bad size '" + value + "' (WIDTHxHEIGHT, each 1 to " +
                                     std::to_string(maxSide) + ")";
                             return false;
                         });
}

}  // namespace cli
