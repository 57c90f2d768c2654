// One command-line convention for the Quenmark programs other than quenmark
// itself: GNU long options read by getopt_long ("--opt value" and
// "--opt=value", "--" ends the options, options may stand among the other
// arguments), "--help" and "--version" on standard output with status 0,
// and a command-line error as one line on standard error followed by the
// usage, status 2.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The exit status of a wrong command line.
inline constexpr int kUsageStatus = 2;

// The project's version, as the build was configured ("0.9.0").
const char* ProjectVersion();

// WIDTHxHEIGHT, each side decimal digits only, from 1 to maxSide; false
// (and width and height untouched) for anything else.
bool ParsePictureSize(std::string_view text, int maxSide, int& width, int& height);

// What a command line asks for.
enum class ParseOutcome {
    Run,      // the options are set; the program goes on
    Help,     // --help (or -h) stood somewhere: print the help, status 0
    Version,  // --version: print the version, status 0
    Error,    // Error() says what is wrong: status kUsageStatus
};

// A program's options and how they are read. Each option has a handler
// that is called in command-line order as the option is read; a value
// handler may refuse its value with a reason.
class CCommandLine {
public:
    using FlagHandler = std::function<void()>;
    using ValueHandler = std::function<bool(const std::string& value, std::string& error)>;
    using ArgumentsHandler =
        std::function<bool(const std::vector<std::string>& arguments, std::string& error)>;

    // program names the program in messages and in --version; usage is the
    // usage text, each line ending in a newline ("usage: program ...\n");
    // description is the paragraph that --help prints after it.
    CCommandLine(std::string program, std::string usage, std::string description);

    // --name, and -shortName unless that is 0, without a value.
    void AddFlag(const std::string& name, char shortName, const std::string& help,
                 FlagHandler onSeen);
    // --name VALUE or --name=VALUE (and -shortName VALUE unless that is 0);
    // valueName stands for the value in the help ("WIDTHxHEIGHT").
    void AddValue(const std::string& name, char shortName, const std::string& valueName,
                  const std::string& help, ValueHandler onValue);
    // The arguments that are not options, in order, are handed to onArguments
    // once every option is read (when none of them was refused).
    void SetArguments(ArgumentsHandler onArguments);
    // Text that --help prints after the options (for example key bindings).
    void SetEpilogue(const std::string& text);

    // Reads argv[1] to argv[argc - 1]. --help wins over everything else,
    // --version over errors; otherwise the first error found is kept.
    ParseOutcome Parse(int argc, const char* const* argv);

    // After Parse: the reason of an Error outcome, one line without newline.
    const std::string& Error() const { return error_; }

    const std::string& Usage() const { return usage_; }
    // The usage, the description, every option with its help, the epilogue.
    std::string HelpText() const;
    // "program (Quenmark) VERSION\n"
    std::string VersionText() const;

    // For an outcome other than Run: prints what it asks for (help or
    // version on standard output; "program: error" and the usage on
    // standard error) and returns the status to end the program with.
    int Report(ParseOutcome outcome) const;

private:
    struct Option {
        std::string name;
        char shortName = 0;
        std::string valueName;  // empty: a flag
        std::string help;
        FlagHandler onSeen;
        ValueHandler onValue;
    };

    void Add(Option option);
    // The error line for what getopt_long refused in argument index at.
    std::string RefusalText(int code, int optionCode, const char* argument) const;

    std::string program_;
    std::string usage_;
    std::string description_;
    std::string epilogue_;
    std::vector<Option> options_;
    ArgumentsHandler onArguments_;
    std::string error_;
};

// --size WIDTHxHEIGHT (ParsePictureSize, each side 1 to maxSide) into width
// and height, with help as the option's help text; a value it refuses is
// "bad size 'VALUE' (WIDTHxHEIGHT, each 1 to maxSide)".
void AddSizeOption(CCommandLine& commandLine, int maxSide, const std::string& help, int& width,
                   int& height);

}  // namespace cli
