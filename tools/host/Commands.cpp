/*
 * Turns parsed options into one run of the host: it checks the output paths, builds the source
 * audio, creates and prepares the plug-in, carries out the command and writes the results last.
 * Failures travel up as exceptions to run, which prints the message and returns 1. The state to
 * save is taken from the plug-in after the command, so it reflects what rendering or editing did
 * to it.
 */
#include "tools/host/Commands.h"

#include "engine/base/audio-files/WavFile.h"
#include "platform/os/Files.h"
#include "platform/os/Messages.h"
#include "platform/os/Paths.h"
#include "platform/vst2/Properties.h"
#include "tools/host/Bench.h"
#include "tools/host/DemoLoop.h"
#include "tools/host/EditorSession.h"
#include "tools/host/Options.h"

#include <filesystem>
#include <fmt/format.h>
#include <ostream>
#include <random>

namespace Host {
namespace {

// Applies when there is neither an input file nor --rate.
constexpr int kDefaultSampleRate = 48000;
// At 120 BPM these last 16 * 60 / 120 = 8 seconds, unless --seconds gives another length.
constexpr double kBeatsInDemoLoop = 16.0;

struct Source {
    Audio audio;
    int sampleRate = 0;
};

std::string readFile(const std::string& path) {
    std::optional<std::string> bytes = Fendrel::readWholeFile(path);
    if (!bytes)
        throw std::runtime_error("cannot read " + path);
    // Moves the string out of the optional; returning `*bytes` as it is would copy the whole file.
    return std::move(*bytes);
}

void writeFile(const std::string& path, std::string_view bytes) {
    if (!Fendrel::writeWholeFile(path, bytes))
        throw std::runtime_error("cannot write " + path);
}

/// Makes a file beside `path` and removes it again, so that a run fails before its work when it could not be kept.
void requireWritable(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target = Fendrel::toPath(path);
    std::error_code error;
    fs::path probe = target;
    // The random number makes it unlikely that the probe meets an existing file or that of another
    // run. The target itself is not opened, so its old contents survive a run that fails later.
    probe.replace_filename(".tarvo-host-" + std::to_string(std::random_device()()) + ".tmp");
    // A probe beside a directory would succeed although the directory cannot become a file, so
    // that case is tested by itself. With the error_code overload, a target that does not exist
    // counts as no directory instead of throwing.
    if (fs::is_directory(target, error) || !Fendrel::writeWholeFile(Fendrel::toUtf8(probe), {}))
        throw std::runtime_error("cannot write " + path);
    fs::remove(probe, error);
}

Source readWav(const std::string& path) {
    const std::optional<Fendrel::AudioClip> clip = Fendrel::decodeWav(readFile(path));
    if (!clip)
        throw std::runtime_error(path + " is not a WAV file of 8 to 32-bit PCM or 32-bit float");
    // measureCost divides by the number of frames, so an empty source must not get that far.
    if (clip->samples.empty())
        throw std::runtime_error(path + " holds no audio");

    Audio audio(static_cast<std::size_t>(clip->numChannels));
    // Samples lie interleaved in the clip: with two channels, samples 0, 2 and 4 go to channel 0,
    // and 1, 3 and 5 to channel 1.
    for (std::size_t i = 0; i < clip->samples.size(); ++i)
        audio[i % audio.size()].push_back(clip->samples[i]);
    return {.audio = std::move(audio), .sampleRate = clip->sampleRate};
}

std::string encodeWav(const Audio& audio, int sampleRate) {
    if (audio.empty())
        throw std::runtime_error("the plug-in has no outputs");
    Fendrel::AudioClip clip{.sampleRate = sampleRate, .numChannels = static_cast<int>(audio.size())};
    // Interleaves again, the reverse of readWav. The first channel sets the length, so the others
    // must be at least as long.
    for (std::size_t frame = 0; frame < frameCount(audio); ++frame)
        for (const std::vector<float>& channel : audio)
            clip.samples.push_back(channel[frame]);

    const std::optional<std::string> bytes = Fendrel::encodeWav(clip);
    if (!bytes)
        throw std::runtime_error("the result is too long for a WAV file");
    return *bytes;
}

Source makeSource(const Options& options) {
    Source source = options.input.empty() ? Source{{}, kDefaultSampleRate} : readWav(options.input);
    // --rate only relabels the audio: a 44100 Hz file with --rate 88200 plays at twice its speed.
    source.sampleRate = options.sampleRate.value_or(source.sampleRate);
    // Reads the rate by reference, so it must be called after the override above. Fractions of a
    // frame are cut off: 0.00001 seconds at 48000 Hz give 0 frames.
    const auto framesIn = [&](double seconds) { return static_cast<std::size_t>(seconds * source.sampleRate); };

    if (options.input.empty()) {
        const double seconds = options.seconds.value_or(kBeatsInDemoLoop * 60.0 / options.tempo);
        source.audio = makeDemoLoop(framesIn(seconds), source.sampleRate, options.tempo);
    }
    // resize fills with zeros, which makes the tail silent: 2 seconds at 48000 Hz add 96000 frames
    // to each channel.
    for (std::vector<float>& channel : source.audio)
        channel.resize(channel.size() + framesIn(options.tailSeconds));
    return source;
}

// Takes the first parameter whose index or name matches exactly, so of two equal names the lower
// index wins. A parameter 0 that is named "2" is found before index 2, and "01" does not stand for
// index 1.
int findParameter(const Plugin& plugin, const std::string& indexOrName) {
    for (int index = 0; index < plugin.effect().numParams; ++index)
        if (indexOrName == std::to_string(index) || indexOrName == plugin.text(effGetParamName, index))
            return index;
    throw std::runtime_error(fmt::format("the plug-in has no parameter \"{}\"", indexOrName));
}

// With this flag a plug-in declares that it answers effGetChunk and effSetChunk, on which loading
// and saving state rest.
void requireChunks(const Plugin& plugin) {
    if ((plugin.effect().flags & effFlagsProgramChunks) == 0)
        throw std::runtime_error("the plug-in keeps no state besides its parameters");
}

void prepare(Plugin& plugin, const Options& options) {
    // Saving is checked here too, so that a long render does not end in a state that cannot be
    // had.
    if (!options.stateToLoad.empty() || !options.stateToSave.empty())
        requireChunks(plugin);
    // The state comes before the single parameters because it may replace all of them; --set then
    // changes values on top of it. The settings follow the order of the command line, so the last
    // one for a parameter wins.
    if (!options.stateToLoad.empty())
        plugin.setChunk(readFile(options.stateToLoad));
    for (const auto& [parameter, value] : options.parameters)
        plugin.setParameter(findParameter(plugin, parameter), value);
}

std::string describePins(const Plugin& plugin, EffectOpcode opcode, int count) {
    std::string text = std::to_string(count);
    // A pin for which the plug-in answers 0 counts but gets no label. The search for the zero
    // stays within the array, so a label that fills it completely is not read past its end. Two
    // pins may give: 2 "Left" "Right".
    for (int pin = 0; pin < count; ++pin)
        if (VstPinProperties properties; plugin.dispatch(opcode, pin, 0, &properties) != 0)
            text += " \"" + std::string(properties.label, std::ranges::find(properties.label, 0)) + "\"";
    return text;
}

std::string describe(const Plugin& plugin) {
    const AEffect& effect = plugin.effect();
    std::string text;
    const auto line = [&](std::string_view label, const auto& value) {
        text += fmt::format("{:12}{}\n", label, value);
    };

    line("name", plugin.text(effGetEffectName));
    line("vendor", plugin.text(effGetVendorString));
    line("product", plugin.text(effGetProductString));
    line("version", plugin.dispatch(effGetVendorVersion));
    // The cast makes a negative ID print as plain hexadecimal digits. The width of 10 includes the
    // "0x", so 1 becomes 0x00000001.
    line("id", fmt::format("{:#010x}", static_cast<std::uint32_t>(effect.uniqueID)));
    line("kind", (effect.flags & effFlagsIsSynth) != 0 ? "instrument" : "effect");
    line("editor", (effect.flags & effFlagsHasEditor) != 0 ? "yes" : "no");
    line("latency", effect.initialDelay);
    line("inputs", describePins(plugin, effGetInputProperties, effect.numInputs));
    line("outputs", describePins(plugin, effGetOutputProperties, effect.numOutputs));
    line("program", plugin.text(effGetProgramName));
    line("parameters", effect.numParams);
    for (int index = 0; index < effect.numParams; ++index) {
        const std::string unit = plugin.text(effGetParamLabel, index);
        text +=
            fmt::format("{:4}  {:24}{:.4f}  {}{}{}\n", index, plugin.text(effGetParamName, index),
                        plugin.parameter(index), plugin.text(effGetParamDisplay, index), unit.empty() ? "" : " ", unit);
    }
    return text;
}

/// Whether two paths, of which neither needs to exist, lead to one file.
bool nameOneFile(const std::string& first, const std::string& second) {
    std::error_code error;
    const auto resolved = [&](const std::string& path) {
        return std::filesystem::weakly_canonical(Fendrel::toPath(path), error);
    };
    return resolved(first) == resolved(second);
}

void runCommand(const Options& options, std::ostream& output) {
    // The state is written after the audio and would replace it if both went to one file.
    if (!options.output.empty() && !options.stateToSave.empty() && nameOneFile(options.output, options.stateToSave))
        throw std::runtime_error("--out and --save-state name one file");
    for (const std::string* path : {&options.output, &options.stateToSave})
        if (!path->empty())
            requireWritable(*path);

    // Comes before the plug-in because the plug-in is created with the sample rate that the source
    // settles.
    const Source source = makeSource(options);
    // Only an editor has somebody to click: elsewhere what a box would say is a line on standard error.
    if (options.command != Command::edit)
        Fendrel::keepLibraryBoxesOffTheDesktop();
    // Must be declared before the plug-in: the intercept refers to the session, and the plug-in
    // may call back until its destructor is done. Locals are destroyed in reverse order.
    EditorSession session(output);
    Plugin plugin(options.library, {.sampleRate = static_cast<float>(source.sampleRate),
                                    .blockSize = options.blockSize,
                                    .tempo = options.tempo,
                                    .intercept = [&](const Request& request) { return session.intercept(request); }});
    prepare(plugin, options);

    // Stays empty for info and bench, for which parseOptions refuses --out.
    std::string audioFile;
    if (options.command == Command::info) {
        output << describe(plugin);
    } else if (options.command == Command::render) {
        audioFile = encodeWav(render(plugin, source.audio, options.notes), source.sampleRate);
    } else if (options.command == Command::edit) {
        Audio recording;
        // Without --out no recording is passed, so a long session does not pile up audio that
        // nobody keeps.
        session.run(plugin, source.audio, options.notes, options.seconds,
                    options.output.empty() ? nullptr : &recording);
        if (!options.output.empty())
            audioFile = encodeWav(recording, source.sampleRate);
    } else {
        // Only bench is left here, since run answers help without calling this function.
        const Cost cost = measureCost(plugin, source.audio, options.notes);
        output << fmt::format("{:.2f} ns per frame, {:.4f} % of one core\n", cost.nanosecondsPerFrame,
                              100.0 * cost.shareOfCore);
    }

    // Nothing is written until everything is known.
    const std::string state = options.stateToSave.empty() ? std::string() : plugin.chunk();
    if (!options.output.empty())
        writeFile(options.output, audioFile);
    if (!options.stateToSave.empty())
        writeFile(options.stateToSave, state);
}

} // namespace

int run(const std::vector<std::string>& arguments, std::ostream& output, std::ostream& errors) {
    // Parsing happens inside the try as well, so a wrong command line ends like a failed run: one
    // line and status 1.
    try {
        const Options options = parseOptions(arguments);
        if (options.command == Command::help)
            output << usage();
        else
            runCommand(options, output);
        return 0;
    } catch (const std::exception& error) {
        errors << "tarvo-host: " << error.what() << '\n';
        return 1;
    }
}

} // namespace Host
