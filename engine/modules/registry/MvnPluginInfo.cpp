/*
 * Holds one constant row for each built-in type of module and finds a row by its id.
 * `PluginFactory::registerType` looks a row up here, and the factory then keeps the row's address
 * and uses its `typeId` as a map key without copying the characters. The rows must therefore keep
 * static storage and their ids must stay string literals. The flag words are put together at
 * compile time by the operators of the header: `kUnread | kEitherLevel` is 0x6 | 0x18, or 0x1e,
 * and the row of "@Delay" adds 0x100 and 0x1000 to make 0x111e.
 */
#include "engine/modules/registry/MvnPluginInfo.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Mvn {
namespace {

using enum ModuleKind;
using enum ModuleFlag;

/// Bits that most descriptors carry and that nothing reads.
constexpr std::int32_t kUnread = Unread2 | Unread4;
/// May run per voice or globally.
constexpr std::int32_t kEitherLevel = PerVoice | Global;

// Kind, type id, display name, category, flags, panel version, cost weight.
// Presets name modules by these ids, and content shows these names: neither may change.
constexpr MvnPluginInfo kPluginInfos[] = {
    // Oscillators
    {Oscillator, "@Sampler", "Sampler", "", Unread2 | PerVoice | WantsIdle, 0, 0.2f},
    {Oscillator, "@Anlg", "Analog Osc", "", Unread2 | PerVoice, 0, 0.2f},
    {Oscillator, "@WTOSC", "Wavetable Osc", "", Unread2 | PerVoice, 0, 0.35f},
    {Oscillator, "@Halvane", "Halvane Osc", "", Unread2 | PerVoice, 0, 0.35f},
    {Oscillator, "@TeskelOsc", "Teskel Osc", "", Unread2 | PerVoice, 0, 0.25f},
    {Oscillator, "@SSAW", "SuperSaw", "", Unread2 | PerVoice, 0, 0.1f},
    {Oscillator, "@Noise", "Noise", "", Unread2 | PerVoice, 0, 0.1f},

    // Filters
    {Effect, "@SVF", "2-pole SVF multi", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@SVF2", "4-pole SVF multi", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@SH101F", "SH101 Filter", "Filters\\LP", kUnread | kEitherLevel, 0, 0.25f},
    {Effect, "@QRLFVA1", "Quarl VA1 Filter", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@QRLFSVF", "Quarl SVF Filter", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.25f},
    {Effect, "@QRLFKorg35", "Quarl Korg35 Filter", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.25f},
    {Effect, "@QRLFMoog", "Quarl Moog Filter", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.25f},
    {Effect, "@QRLFDiode", "Quarl Diode Filter", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.25f},
    {Effect, "@TRF0", "Butter -12dB", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@TRF", "Butter -24dB", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.2f},
    {Effect, "@OTAF", "Jupiter Filter", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.25f},
    {Effect, "@RCSMPL", "RC multi (fast)", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@2PLP", "2-Poles LP", "Filters\\LP", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@2ZHP", "2-Zeroes HP", "Filters\\HP", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@XPANDF", "XPander Filter", "Filters\\Multi", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@Wah", "Wah", "Filters\\Others", kUnread | kEitherLevel, 0, 0.1f},

    // Containers
    {Effect, "@ParallelChain", "FX Group", "Routing", kUnread | kEitherLevel | ReceivesMidi | ProcessesWhenBypassed, 0,
     0.1f},
    {Effect, "@FxBus", "FX Bus", "Routing", Unread4 | Global | ReceivesMidi | FxBus, 0, 0.1f},
    {Effect, "@Crossover2", "Crossover (2 bands)", "Routing", kUnread | kEitherLevel | ReceivesMidi, 0, 0.1f},
    {Effect, "@Crossover", "Crossover (3 bands)", "Routing", kUnread | kEitherLevel | ReceivesMidi, 0, 0.1f},
    {Effect, "@Crossover4", "Crossover (4 bands)", "Routing", kUnread | kEitherLevel | ReceivesMidi, 0, 0.1f},
    {Effect, "@MSPR", "Mid-Side Processor", "Routing", kUnread | kEitherLevel | ReceivesMidi, 0, 0.1f},

    // Engine effects
    {Effect, "@Gain", "Gain", "Utility", kUnread | kEitherLevel | Unread20, 0, 0.1f},
    {Effect, "@GranularShifter", "GranularShifter", "Utility", kUnread | kEitherLevel | Unread20, 0, 0.1f},
    {Effect, "@QRDRV", "Quarl Drive", "Distortion", kUnread | kEitherLevel | Unread20, 0, 0.2f},
    {Effect, "@QRLMT", "Quarl Limiter", "Dynamics", kUnread | kEitherLevel | Unread20, 0, 0.2f},
    {Effect, "@Pan", "Pan", "Utility", kUnread | kEitherLevel | Unread20, 0, 0.1f},
    {Effect, "@Chorus", "Vintage Chorus", "Effects", kUnread | kEitherLevel | AcceptsFeedbackPlugin, 0, 0.1f},
    {Effect, "@RotarySpeaker", "RotarySpeaker", "Effects", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@Phaser", "Phaser", "Effects", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@Delay", "Stereo Delay", "Effects", kUnread | kEitherLevel | AcceptsFeedbackPlugin | WantsTransport, 258,
     0.1f},
    {Effect, "@Granulator", "Granulator", "Effects", kUnread | kEitherLevel | AcceptsFeedbackPlugin | WantsTransport, 0,
     1.0f},
    {Effect, "@FracDelay", "Fractal Delay", "Effects", kUnread | kEitherLevel | AcceptsFeedbackPlugin | WantsTransport,
     1, 0.1f},
    {Effect, "@Compressor", "Compressor", "Dynamics", kUnread | kEitherLevel, 0, 0.1f},
    {Effect, "@SidechainCompressor", "Sidechain Compressor", "Dynamics", kUnread | Global, 0, 0.1f},
    {Effect, "@SidechainGain", "Sidechain Gain", "Dynamics", kUnread | Global, 0, 0.1f},
    {Effect, "@NMDVB", "RuzozEdiriz", "Reverb", kUnread | Global | Unread20 | WantsTransport, 0, 0.5f},
    {Effect, "@ENVFL", "Envelope Follower", "Analysis", kUnread | Global | Unread20 | AnalysisOnly, 0, 0.1f},
    {Effect, "@RMSEST", "RMS Estimation", "Analysis", kUnread | Global | Unread20 | AnalysisOnly, 0, 0.1f},
    {Effect, "@ZCEXT", "Zero Crossing Extractor", "Analysis", kUnread | Global | Unread20 | AnalysisOnly, 0, 0.1f},
    {Effect, "@XTRHPS", "Pitch Detection", "Analysis", kUnread | Global | Unread20 | AnalysisOnly, 0, 0.1f},
    {Effect, "@Bitcrush", "Bit Crusher", "Effects", kUnread | kEitherLevel | Unread20, 0, 0.1f},
    {Effect, "@SampleAndHoldFX", "Sample And Hold", "Effects", kUnread | kEitherLevel | Unread20 | ReceivesMidi, 0,
     0.1f},
    {Effect, "@Slowdown", "Slowdown", "Effects", kUnread | kEitherLevel | Unread20, 0, 0.1f},
    {Effect, "@DriveShaper", "Drive Shaper", "Distortion", kUnread | kEitherLevel | Unread20, 0, 0.1f},
    {Effect, "@Convolver", "Convolver", "Reverb", kUnread | kEitherLevel | WantsTransport, 0, 1.5f},

    // The effects library
    {Effect, "@T7AmpSimulator", "AmpSimulator", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7AnimatedReverb", "Animated Reverb", "T7", kUnread | Global | WantsIdle | WantsTransport, 0, 0.1f},
    {Effect, "@T7AutoTune", "AutoTune", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Chorus", "Chorus", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Compressor", "Compressor", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DattorroReverb", "Dattoro Reverb", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DattorroReverbSimplified", "Dattoro Reverb (no octaves)", "T7", kUnread | Global | WantsTransport, 0,
     0.1f},
    {Effect, "@T7Decimator", "Decimator", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DeEsser", "DeEsser", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Delay", "Delay", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DiffuserDelay", "DiffusorDelay", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DiffusorDelayMKII", "DiffusorDelayMKII", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DigitalDistortion", "DigitalDistortion", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DimensionChorus", "DimensionChorus", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DiodeClip", "DiodeClip", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Distortion", "Distortion", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DJDelay", "DJDelay", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DoubleVibrato", "DoubleVibrato", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Dyn3Compressor", "Dyn3Compressor", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7DynamicDelay", "DynamicDelay", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7EconomyReverb", "EconomyReverb", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Enhancer", "Enhancer", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Ensemble", "Ensemble", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Expander", "Expander", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7FilterTapDelay", "FilterTapDelay", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7FinalDelay", "FinalDelay", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Flanger", "Flanger", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7ZudizorMKII", "ZudizorMKII", "T7", kUnread | Global | WantsIdle | WantsTransport, 0, 0.1f},
    {Effect, "@T7FrequencyShifter", "FrequencyShifter", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7FuzzWah", "FuzzWah", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Gate", "Gate", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7GrainCloud", "GrainCloud", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7GraphicEQ", "GraphicEQ", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7HalfSpeed", "HalfSpeed", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7HarmonicEQ", "HarmonicEQ", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Hype", "Hype", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7JunoChorus", "JunoChorus", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7KillEQ", "KillEQ", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Maximizer", "Maximizer", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7ModReverb", "ModReverb", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7MultiChorus", "MultiChorus", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7MultiTapDelay", "MultiTapDelay", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7NoiseGate", "NoiseGate", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7NonLinearReverb", "NonLinearReverb", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7ParametricEQ", "ParametricEQ", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Phaser", "Phaser", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7PitchShift", "PitchShift", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7PitchShifter", "PitchShifter", "T7", kUnread | Global | WantsIdle | WantsTransport, 0, 0.1f},
    {Effect, "@T7ProfiledDistortion", "ProfiledDistortion", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7ProfiledEQ", "ProfiledEQ", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Pumper", "Pumper", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7RotarySpeaker", "RotarySpeaker", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7SafetyLimiter", "SafetyLimiter", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Spectral", "Spectral", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7SpringReverb", "SpringReverb", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7StereoPanTrim", "StereoPanTrim", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7StereoReverb", "StereoReverb", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7StereoReverbSimplified", "StereoReverbSimplified", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7StereoWidth", "StereoWidth", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Stutter", "Stutter", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7TalkBox", "TalkBox", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7TapeDelay", "TapeDelay", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7ThreeBandEQ", "ThreeBandEQ", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Transient", "Transient", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7TubeDrive", "TubeDrive", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7VacuumDelay", "VacuumDelay", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7VintageChorus", "VintageChorus", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7VintageFilter", "VintageFilter", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7VintageFlanger", "VintageFlanger", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7VintagePhaser", "VintagePhaser", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7VintageTremolo", "VintageTremolo", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Vinyl", "Vinyl", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7VinylNoise", "VinylNoise", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7VocalDoubler", "VocalDoubler", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7VocalHarmonizer", "VocalHarmonizer", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7Vocoder", "Vocoder", "T7", kUnread | Global | WantsTransport, 0, 0.1f},
    {Effect, "@T7VolumeMods", "VolumeMods", "T7", kUnread | Global | WantsTransport, 0, 0.1f},

    // Modulators
    {Modulator, "lLFO", "LFO", "LFOs", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "lLFX", "LFO (extended)", "LFOs", kUnread | kEitherLevel | ReceivesMidi, 0, 0.1f},
    {Modulator, "RosslerLfo", "Rossler LFO", "LFOs", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "LorenzLfo", "Lorenz LFO", "LFOs", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "@ADSR", "Envelope", "Envelopes", kUnread | kEitherLevel | ReceivesMidi, 0, 0.1f},
    {Modulator, "@ADSRxt", "Envelope (extended)", "Envelopes", kUnread | kEitherLevel | ReceivesMidi, 0, 0.1f},
    {Modulator, "@Ramp", "Ramp", "Envelopes", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "nVel", "Velocity", "MIDI", Unread2 | PerVoice | ReceivesMidi, 0, 0.1f},
    {Modulator, "nOffVel", "Release Velocity", "MIDI", Unread2 | PerVoice, 0, 0.1f},
    {Modulator, "nCnt", "Note Count", "MIDI", kUnread | Global, 0, 0.1f},
    {Modulator, "nCC", "MIDI CC", "MIDI", kUnread | kEitherLevel | ReceivesMidi, 0, 0.1f},
    {Modulator, "nAft", "Aftertouch", "MIDI", kUnread | kEitherLevel | ReceivesMidi, 0, 0.1f},
    {Modulator, "nPAft", "Poly Pressure", "MIDI", Unread2 | PerVoice | ReceivesMidi, 0, 0.1f},
    {Modulator, "lInterp", "Interpolator", "Math", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "lFreeDrawStepper", "Freedraw", "LFOs", kUnread | kEitherLevel, 1, 0.1f},
    {Modulator, "lMAC", "Macro", "Utility", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "lSNAP", "Snapshots", "Utility", kUnread | Global, 0, 0.1f},
    {Modulator, "@SMO", "Smoother", "Utility", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "nVSelector", "Output Selector", "Routing", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "nValueMapper", "Value Mapper", "Routing", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "nBitOperator", "Bitwise Operators", "Routing", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "nVPulse", "Value Pulse", "Math", kUnread | kEitherLevel, 0, 0.1f},
    {Modulator, "nQMod", "Q-Mod", "Utility", kUnread | kEitherLevel, 0, 0.1f},

    // MIDI players
    {MidiPlayer, "@MidiLayerGroupFilter", "Group Filtering", "Filtering", Unread2 | Global, 0, 0.1f},
    {MidiPlayer, "@MidiStringArticulation", "String Articulation", "Filtering", kUnread | Global, 0, 0.1f},
    {MidiPlayer, "@MidiNoteFilter", "Midi Note Filtering", "Filtering", kUnread | Global, 0, 0.1f},
    {MidiPlayer, "@MidiPadPlayer", "Midi Pad", "", kUnread | Global, 0, 0.1f},
    {MidiPlayer, "@MidiStepAnimator", "Midi Step Animator", "", kUnread | Global, 0, 0.1f},

    // Utilities
    {Utility, "lppres", "Panel Preset", "Utility", kUnread | Global, 0, 0.1f},
    {Utility, "@ModMatrixSlot", "Mod Matrix Slot", "Utility", kUnread | Global, 0, 0.1f},

    // The instrument and its layers
    {Structure, "@MvnInstrument", ".MvnInstrument", "", flagWord(InstrumentMark), 0, 0.1f},
    {Structure, "@Layer", "Layer", "", 0, 0, 0.1f},
    {Structure, "@LayerGlobalOscParameters", "GlobalOsc", "", Unread2 | PerVoice, 0, 0.0f},
};

} // namespace

// Gives the whole table in the order in which it is written, including the `Structure` rows. That
// a row is listed does not mean that the type can be made: this depends on what has been
// registered with `PluginFactory`, whose `getTypes` also sorts differently. There the ids are
// compared as characters, so "@ADSR" comes before "LorenzLfo", and that before "lLFO", although
// the table has "lLFO" first of the three. Code that needs a fixed order should say which of the
// two it relies on.
std::span<const MvnPluginInfo> getPluginInfos() {
    // The span takes its length from the array type, so a new row needs no count to be changed. It
    // refers to the table and copies nothing, and it stays valid as long as the process runs, as
    // do pointers to its elements. A new row with a single flag has to wrap it in `flagWord`, as
    // the instrument's row does, because a scoped enumerator does not turn into an integer by
    // itself; two or more flags joined with `|` already give one.
    return kPluginInfos;
}

// For code that names a type it knows to be in the table. Where the id comes from data and may be
// unknown, `PluginFactory::findType` is the one that answers with null instead of throwing. The
// two also search different sets: this one finds "@Layer", a `Structure` row, whether or not
// anything is registered, while the factory finds registered types alone, including those that
// bring a descriptor of their own and have no row here.
const MvnPluginInfo& getPluginInfo(std::string_view typeId) {
    // A linear search that compares the characters of the whole id, with case, so "@delay" does
    // not find "@Delay". It uses the id and not the display name because display names repeat:
    // "@Compressor" and "@T7Compressor" are both shown as "Compressor", and "@Phaser" and
    // "@T7Phaser" as "Phaser". The first match wins, so a second row with the same id could not be
    // reached through here; ids have to be unique.
    const auto found = std::ranges::find(kPluginInfos, typeId, &MvnPluginInfo::typeId);
    // The end pointer stands for "not found" and must not be dereferenced, so this test has to
    // come before the return. An empty id ends here too, as no row has one. In `registerType` the
    // exception leaves before `add` is called, so a misspelt id registers nothing. The id is
    // copied into a `std::string` to build the message, which the exception then owns, so the text
    // stays valid after the caller's view is gone.
    if (found == std::end(kPluginInfos))
        throw std::invalid_argument("no descriptor for the module type " + std::string(typeId));
    // A reference to the row itself, not to a copy: `PluginFactory::add` stores its address, and
    // each `ModuleContext` made from that entry refers to the same row. Returning by value would
    // leave those pointers dangling.
    return *found;
}

} // namespace Mvn
