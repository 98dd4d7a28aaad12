/*
 * Parses the command line with two tables, one of commands and one of options, from which usage
 * also builds its text. The first argument picks the command; after it, a word without a leading
 * dash is the library, and an option takes the next word as its value. The value parsers throw
 * std::invalid_argument, which applyOption turns into a std::runtime_error that starts with the
 * option's name. Rules that involve several options are checked at the end.
 */
#include "tools/host/Options.h"

#include <charconv>
#include <fmt/format.h>
#include <stdexcept>

namespace Host {
namespace {

constexpr double kLongestSeconds = 3600.0;

template <typename Number>
Number parse(std::string_view text, Number lowest, Number highest) {
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be used up, so "12x" is refused, and so is empty text. The range test is
    // negated because from_chars also reads "nan", for which both comparisons are false.
    if (error != std::errc() || end != text.data() + text.size() || !(number >= lowest && number <= highest))
        throw std::invalid_argument(fmt::format("\"{}\" is not a number from {} to {}", text, lowest, highest));
    return number;
}

ParameterValue parseParameterValue(const std::string& text) {
    // The last equals sign divides, so a name may contain one: "A=B=0.5" sets "A=B" to 0.5. A sign
    // at position 0 would leave no name.
    const std::size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        throw std::invalid_argument(fmt::format("\"{}\" is not of the form PARAMETER=VALUE", text));
    return {.parameter = text.substr(0, equals), .value = parse(text.substr(equals + 1), 0.0f, 1.0f)};
}

Note parseNote(std::string_view text) {
    // Cuts off the text up to the next colon, and the colon with it: "60:0.5:2" yields 60, then
    // 0.5, then 2. Without a colon the field is all that is left, and the minimum keeps
    // remove_prefix within the text.
    const auto nextField = [&text] {
        const std::string_view field = text.substr(0, text.find(':'));
        text.remove_prefix(std::min(text.size(), field.size() + 1));
        return field;
    };
    Note note{.key = parse(nextField(), 0, 127)};
    // Fields that are left out keep the defaults of Note, and "60:" means the same as "60". An
    // empty field in the middle, as in "60::2", fails in parse.
    if (!text.empty())
        note.startSeconds = parse(nextField(), 0.0, kLongestSeconds);
    if (!text.empty())
        note.lengthSeconds = parse(nextField(), 0.0, kLongestSeconds);
    // Parses all the remaining text, so a fifth field is refused: in "60:0:1:100:5" the rest is
    // "100:5", which is not a number.
    if (!text.empty())
        note.velocity = parse(text, 1, 127);
    return note;
}

struct OptionInfo {
    std::string_view name;
    std::string_view argument;
    std::string_view help;
    // A plain function pointer, to which a lambda without captures converts, so that the table can
    // be constexpr.
    void (*apply)(Options&, const std::string&);
};

// Each option here takes exactly one value. Given twice, an option overwrites its earlier value,
// except --set and --note, which append.
constexpr OptionInfo kOptions[] = {
    {"--in", "FILE", "WAV file to play through the plug-in (default: a generated loop)",
     [](Options& options, const std::string& text) { options.input = text; }},
    {"--out", "FILE", "WAV file that render or edit writes, as 32-bit float",
     [](Options& options, const std::string& text) { options.output = text; }},
    {"--rate", "HZ", "sample rate (default: that of --in, else 48000); --in is not resampled",
     [](Options& options, const std::string& text) { options.sampleRate = parse(text, 1000, 768000); }},
    {"--block", "FRAMES", "block size (default: 512)",
     [](Options& options, const std::string& text) { options.blockSize = parse(text, 1, 1 << 20); }},
    {"--tempo", "BPM", "tempo of the running transport (default: 120)",
     [](Options& options, const std::string& text) { options.tempo = parse(text, 10.0, 999.0); }},
    {"--seconds", "S", "length of the generated loop, or how long edit stays open",
     [](Options& options, const std::string& text) { options.seconds = parse(text, 0.001, kLongestSeconds); }},
    {"--tail", "S", "silence to add after the input, for a reverb to ring out",
     [](Options& options, const std::string& text) { options.tailSeconds = parse(text, 0.0, kLongestSeconds); }},
    {"--set", "PARAMETER=VALUE", "set a parameter, by index or name, to 0..1; may be repeated",
     [](Options& options, const std::string& text) { options.parameters.push_back(parseParameterValue(text)); }},
    {"--note", "KEY[:START[:LENGTH[:VELOCITY]]]", "play a MIDI note, times in seconds; may be repeated",
     [](Options& options, const std::string& text) { options.notes.push_back(parseNote(text)); }},
    {"--state", "FILE", "load this state first",
     [](Options& options, const std::string& text) { options.stateToLoad = text; }},
    {"--save-state", "FILE", "save the state at the end",
     [](Options& options, const std::string& text) { options.stateToSave = text; }},
};

struct CommandInfo {
    std::string_view name;
    Command command;
    std::string_view help;
};

// Command::help has no row, because parseOptions looks for --help before it looks up a command.
constexpr CommandInfo kCommands[] = {
    {"info", Command::info, "list identity, pins and parameters"},
    {"render", Command::render, "process audio into the file given with --out"},
    {"edit", Command::edit, "open the editor while audio is being processed, and list its gestures"},
    {"bench", Command::bench, "measure nanoseconds per frame and the share of one core"},
};

// Works for both tables, since their rows have a `name`. Only exact names match, with no
// abbreviations. The reference points into the table itself and so stays valid.
template <typename Info, std::size_t Count>
const Info& lookUp(const Info (&table)[Count], const std::string& name, std::string_view kind) {
    const auto found = std::ranges::find(table, name, &Info::name);
    if (found == std::end(table))
        throw std::runtime_error(fmt::format("unknown {} \"{}\" (see --help)", kind, name));
    return *found;
}

void applyOption(Options& options, const OptionInfo& option, const std::string& text) {
    try {
        option.apply(options, text);
    } catch (const std::invalid_argument& error) {
        throw std::runtime_error(fmt::format("{}: {}", option.name, error.what()));
    }
}

} // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    // Help wins wherever it stands, even behind an unknown command, because nothing has been
    // looked up yet. Default options already carry Command::help.
    if (std::ranges::count(arguments, "--help") > 0 || std::ranges::count(arguments, "-h") > 0)
        return options;
    if (arguments.empty())
        throw std::runtime_error("no command given (see --help)");
    options.command = lookUp(kCommands, arguments.front(), "command").command;

    for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument) {
        if (!argument->starts_with('-')) {
            if (!options.library.empty())
                throw std::runtime_error(
                    fmt::format("a second plug-in library \"{}\": the host runs one at a time", *argument));
            options.library = *argument;
            continue;
        }
        const OptionInfo& option = lookUp(kOptions, *argument, "option");
        // Steps on to the value, which is taken as it is even if it begins with a dash: "--out
        // -mix.wav" names the file "-mix.wav".
        if (++argument == arguments.end())
            throw std::runtime_error(fmt::format("{} needs {}", option.name, option.argument));
        applyOption(options, option, *argument);
    }

    // These checks wait until all arguments are read, so the order of the options does not matter.
    if (options.library.empty())
        throw std::runtime_error("no plug-in library given (see --help)");
    if (options.command == Command::render && options.output.empty())
        throw std::runtime_error("render needs --out FILE");
    if ((options.command == Command::info || options.command == Command::bench) && !options.output.empty())
        throw std::runtime_error("only render and edit take --out");
    // For edit, --seconds limits how long the window stays open, so there it goes together with
    // --in.
    if (options.seconds && !options.input.empty() && options.command != Command::edit)
        throw std::runtime_error("--seconds sets the length of the generated loop, and --in brings audio of its own");
    return options;
}

std::string usage() {
    std::string text =
        "usage: tarvo-host COMMAND LIBRARY [OPTION...]\n\nRuns any VST 2.4 plug-in library. Where there is no editor, "
        "what the plug-in's message boxes\nwould say goes to standard error.\n\ncommands:\n";
    for (const CommandInfo& command : kCommands)
        text += fmt::format("  {:8}{}\n", command.name, command.help);
    text += "\noptions:\n";
    for (const OptionInfo& option : kOptions)
        text += fmt::format("  {} {}\n      {}\n", option.name, option.argument, option.help);
    return text;
}

} // namespace Host
