/*
 * Holds the descriptors through which the effect declares its 72 parameters, and the values that
 * each of nine models gives to the hidden ones. Position ties it all together: a descriptor's row
 * is its parameter's index, and a model's step is its column in `kModelValues` and its place in
 * `kModelAllowsOversampling`. `loadActiveModel` walks one column downwards and writes each value
 * to the next parameter. Defaults and model values are normalised to 0 to 1, and the types below
 * turn them into hertz, decibels or steps.
 */
#include "effects-library/distortion/lofi/profiled/ProfiledDistortionTables.h"

#include "effects-library/framework/SharedTypes.h"

namespace Nimb::T7M::ProfiledDistortionTables {
namespace {

// The step chosen here is used directly as a column number, so the order of the names must match
// the columns of the model table and the oversampling flags. Moving a name would give it another
// model's sound.
const kvParameterTypeString kModelType("Amp Classic|Amp Heavy|Tubes|Transformer|Vinyl|Speaker|Diodes|Synth|Digital");
// The order must match `SaturationStage::Character` and the kernels in `processBlock`. Eight
// choices lie at sevenths of the range: Transformer's 0.428571 is 3/7 and picks Integrate, and
// Digital's 0.857143 is 6/7 and picks Wrapped.
const kvParameterTypeString kCharacterType("BiTube|Sine|Vinyl|Integrate|Differentiate|Uni-Tube+|Wrapped|Diodes");
// Shared by both input filters. The defaults open the band fully: the low-pass sits at 20 kHz, and
// the high-pass at 5 Hz, which the effect raises to 30 Hz but bypasses completely at that end.
const kvParameterTypeExp kSplitType(5.0f, 20000.0f, "Hz", "%.0f");
// The corner of the one-pole low-pass behind the last stage. Its default is the open end. At low
// sample rates `profileCoefficient` limits what the top of the range can reach.
const kvParameterTypeExp kSmoothType(1000.0f, 20000.0f, "Hz", "%.0f");
// The percentage is for display: the saturators and the diodes' envelope work from the normalised
// value, so changing these limits would not change the sound.
const kvParameterTypePercent kSoftType(0.0f, 100.0f, "%", "%.2f");
// The top of the range means no filter at all, not a corner at 20 kHz, because
// `applyStageParameter` switches the low-pass off at exactly 1. A model value of 0.94 does filter.
const kvParameterTypeExp kLowpassType(20.0f, 20000.0f, "Hz", "%.0f");
// Read as decibels and turned into a level for the compensation. The scale is linear: 0.5 is -12
// dB, and Amp Heavy's 0.250001 for the third stage is about -18 dB.
const kvParameterTypeFloat kThresholdType(-24.0f, 0.0f, "", "%.2f");
// Used by the low shelves before and after the third saturator. The diodes borrow both corners,
// the first for their high-pass and the second for their low cut, so a change of range moves them
// too.
const kvParameterTypeExp kLowShelfType(100.0f, 2000.0f, "Hz", "%.0f");
// Used by the high shelves on either side of the third saturator, and by nothing else.
const kvParameterTypeExp kHighShelfType(500.0f, 10000.0f, "Hz", "%.0f");
// The middle, 0.5, is a flat shelf. Models often undo after the saturator what they did before it:
// Amp Classic's high shelves are 0.374, or -24 + 48 * 0.374 = -6 dB, and then 0.625496, or +6 dB.
// The tuning code makes the shelves reach twice these figures.
const kvParameterTypeFloat kShelfGainType(-24.0f, 24.0f, "dB", "%.1f");
// Plain and normalised values are the same here. It serves the four shelves and the low-passes of
// the stages. The bottom of the range is 0, which the effect raises to the smallest positive float
// before it tunes a filter.
const kvParameterTypeFloat kQType(0.0f, 1.0f, "Hz", "%.2f");
// Linear, so the models use its two ends: Tubes and Speaker take 200 Hz, the others 10 Hz. Of
// those two, Speaker is the one whose third stage runs Differentiate.
const kvParameterTypeFloat kDifferentiatorType(10.0f, 200.0f, "Hz", "%.0f");
// The effect doesn't use these decibels as its gain. It doubles the square of the normalised
// value, so 0 is silence, 1 is a factor of 2, or about 6 dB, and 0.708 is 2 * 0.501, close to
// unity.
const kvParameterTypedB kGainType(-100.0f, 6.0f);
// One corner for the DC filters of all the stages, each with its own state. The diodes don't pass
// through the third stage's.
const kvParameterTypeExp kDcType(5.0f, 100.0f, "Hz", "%.0f");
// The corner below which some of the raw input is added to the wet signal. Transformer and Digital
// use it: 0.0345 is 10 + 290 * 0.0345, or about 20 Hz. The other models set the gain beside it to
// 0.
const kvParameterTypeFloat kAddedLowsType(10.0f, 300.0f, "", "%.2f");
// A corner that the effect turns into a factor just below 1, so a higher frequency means a smaller
// factor. Transformer, the model that runs Integrate, has 0.1, which is 1 + 99 * 0.1 = 10.9 Hz.
const kvParameterTypeFloat kLeakType(1.0f, 100.0f, "hz", "%.1f");

} // namespace

// The rows carry no index, so each must stand at its number in `ProfiledDistortion::Parameter`.
// The dummy rows hold the places the enum skips, 50 to 54 and 62 to 70; taking one out would shift
// every later parameter onto its neighbour's descriptor. Defaults are normalised too, so a bias of
// 0.5 is the centre and a shelf gain of 0.5 is flat. For the hidden parameters they last only
// until `prepare` loads the model over them.
constexpr kvParameterDescriptor kParameters[] = {
    {.id = "DistMasterDrive", .name = "Distortion Depth", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistVary", .name = "Distortion Vary", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistModel", .name = "Distortion Model", .type = &kModelType, .defaultValue = 0.0f},
    {.id = "DistMix", .name = "Distortion Mix", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "DistSplitHP", .name = "Distortion Input HP", .type = &kSplitType, .defaultValue = 0.0f},
    {.id = "DistSplitLP", .name = "Distortion Input LP", .type = &kSplitType, .defaultValue = 1.0f},
    {.id = "DistSmooth", .name = "Distortion Smooth", .type = &kSmoothType, .defaultValue = 1.0f},
    {.id = "DistDepthOffset", .name = "Distortion Depth Offset", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "DistTube1On", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "DistTube1Drive", .name = "DistTubeDrive", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube1Soft", .name = "DistTubePoint", .type = &kSoftType, .defaultValue = 0.0f},
    {.id = "DistTube1Bias", .name = "DistTubeDepth", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "DistTube1VolComp", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube1OutLPFreq", .type = &kLowpassType, .defaultValue = 1.0f},
    {.id = "DistTube1OutVol", .type = &kvTypeLevel, .defaultValue = 1.0f},
    {.id = "DistTube1VolCompThresh", .type = &kThresholdType, .defaultValue = 0.0f},
    {.id = "DistTube1Unused", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "DistTube2On", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "DistTube2Drive", .name = "DistTubeDrive", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube2Soft", .name = "DistTubePoint", .type = &kSoftType, .defaultValue = 0.0f},
    {.id = "DistTube2Bias", .name = "DistTubeDepth", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "DistTube2VolComp", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube2OutLPFreq", .type = &kLowpassType, .defaultValue = 1.0f},
    {.id = "DistTube2OutVol", .type = &kvTypeLevel, .defaultValue = 1.0f},
    {.id = "DistTube2VolCompThresh", .type = &kThresholdType, .defaultValue = 0.0f},
    {.id = "DistTube2Unused", .type = &kvTypePercent, .defaultValue = 1.0f},
    {.id = "DistTube3On", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "DistTube3Drive", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube3Soft", .type = &kSoftType, .defaultValue = 0.0f},
    {.id = "DistTube3Bias", .type = &kvTypeBiPercent, .defaultValue = 0.5f},
    {.id = "DistTube3VolComp", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube3OutLPFreq", .type = &kLowpassType, .defaultValue = 1.0f},
    {.id = "DistTube3OutVol", .type = &kvTypeLevel, .defaultValue = 1.0f},
    {.id = "DistTube3PreLoShelfFreq", .type = &kLowShelfType, .defaultValue = 0.5f},
    {.id = "DistTube3PreLoShelfGain", .type = &kShelfGainType, .defaultValue = 0.5f},
    {.id = "DistTube3PreLoShelfQ", .type = &kQType, .defaultValue = 0.5f},
    {.id = "DistTube3PreHiShelfFreq", .type = &kHighShelfType, .defaultValue = 1.0f},
    {.id = "DistTube3PreHiShelfGain", .type = &kShelfGainType, .defaultValue = 0.5f},
    {.id = "DistTube3PreHiShelfQ", .type = &kQType, .defaultValue = 0.27f},
    {.id = "DistTube3PostLoShelfFreq", .type = &kLowShelfType, .defaultValue = 1.0f},
    {.id = "DistTube3PostLoShelfGain", .type = &kShelfGainType, .defaultValue = 0.5f},
    {.id = "DistTube3PostLoShelfQ", .type = &kQType, .defaultValue = 0.27f},
    {.id = "DistTube3PostHiShelfFreq", .type = &kHighShelfType, .defaultValue = 1.0f},
    {.id = "DistTube3PostHiShelfGain", .type = &kShelfGainType, .defaultValue = 0.5f},
    {.id = "DistTube3PostHiShelfQ", .type = &kQType, .defaultValue = 0.27f},
    {.id = "DistTube3VolCompThresh", .type = &kThresholdType, .defaultValue = 0.0f},
    {.id = "DistTube3Mode", .type = &kCharacterType, .defaultValue = 0.0f},
    {.id = "DistTube3SineStereo", .type = &kvTypeOnOff, .defaultValue = 0.0f},
    {.id = "DistLowShelfMasterLink", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube3DiffHPFreq", .type = &kDifferentiatorType, .defaultValue = 0.0f},
    {.id = "DistTube3Dummy6", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube3Dummy7", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube3Dummy8", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube3Dummy9", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistTube3Dummy10", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistOutGain", .type = &kGainType, .defaultValue = 0.708f},
    {.id = "DistDCFreq", .type = &kDcType, .defaultValue = 0.0f},
    {.id = "DistOutLPQ", .type = &kQType, .defaultValue = 0.7f},
    {.id = "DistAddLPFreq", .type = &kAddedLowsType, .defaultValue = 0.0f},
    {.id = "DistAddLPGain", .type = &kGainType, .defaultValue = 0.0f},
    {.id = "DistIntegratorLeak", .type = &kLeakType, .defaultValue = 0.0f},
    {.id = "DistOversample", .type = &kvTypeOnOff, .defaultValue = 1.0f},
    {.id = "DistDummy6", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistDummy7", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistDummy8", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistDummy9", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistDummy10", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistDummy11", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistDummy12", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistDummy13", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistDummy14", .type = &kvTypePercent, .defaultValue = 0.0f},
    {.id = "DistWriteAction", .type = &kvTypeOnOff, .defaultValue = 0.0f},
};
// The header gives the table the enum's count, so a row too many fails to build, but a row too few would leave an
// empty row at the end.
static_assert(kParameters[ProfiledDistortion::kParameterCount - 1].id != nullptr);

// Amp Classic, Amp Heavy, Tubes, Transformer, Vinyl, Speaker, Diodes, Synth, Digital.
// clang-format off
constexpr float kModelValues[][kModelCount] = {
    {1, 0, 1, 0, 0, 0, 0, 0, 0}, // Tube1On
    {0.1f, 0, 0.115f, 0.74f, 0.1f, 0, 0.1f, 0, 0.74f}, // Tube1Drive
    {0.245f, 0, 1, 0.245f, 0.245f, 0, 0.245f, 0, 0.245f}, // Tube1Soft
    {0.7485f, 0.5f, 0.5f, 0.7485f, 0.7485f, 0.5f, 0.7485f, 0.5f, 0.7485f}, // Tube1Bias
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube1VolComp
    {1, 1, 1, 1, 1, 1, 1, 1, 1}, // Tube1OutLPFreq
    {1, 1, 1, 1, 1, 1, 1, 1, 1}, // Tube1OutVol
    {1, 1, 1, 1, 1, 1, 1, 1, 1}, // Tube1VolCompThresh
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube1Unused
    {1, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube2On
    {0.05f, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube2Drive
    {0.225001f, 0, 1, 0.6f, 1, 0, 1, 0, 0.6f}, // Tube2Soft
    {0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, // Tube2Bias
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube2VolComp
    {1, 1, 1, 0.420001f, 1, 1, 1, 1, 0.420001f}, // Tube2OutLPFreq
    {1, 1, 1, 1, 1, 1, 1, 1, 1}, // Tube2OutVol
    {1, 1, 1, 1, 1, 1, 1, 1, 1}, // Tube2VolCompThresh
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube2Unused
    {1, 1, 1, 1, 1, 1, 1, 1, 1}, // Tube3On
    {0.4f, 1, 1, 0.97f, 0.700498f, 0.795f, 1, 0.3f, 0.405f}, // Tube3Drive
    {0.245f, 0.02f, 0.71f, 0.5f, 0.600001f, 0, 0.63f, 0, 0}, // Tube3Soft
    {0.5f, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0, 0.5f, 0.5f}, // Tube3Bias
    {0.764999f, 0.7f, 0, 0, 0, 0, 0, 0.1975f, 0.3f}, // Tube3VolComp
    {0.94f, 0.941f, 0.865f, 0.885f, 1, 1, 0.92605f, 1, 0.958354f}, // Tube3OutLPFreq
    {0.885f, 1, 0.612001f, 0.796499f, 1, 1, 0.7065f, 0.5005f, 0.817002f}, // Tube3OutVol
    {0.1355f, 0.525f, 0.4905f, 0.4195f, 0, 0, 0.367f, 0.525f, 0.232f}, // Tube3PreLoShelfFreq
    {0.312f, 0.246f, 0.5f, 0.437f, 0.3745f, 0.5f, 0, 0.5f, 0.457499f}, // Tube3PreLoShelfGain
    {0.3035f, 0.5f, 0.3035f, 0.195f, 0.3035f, 0.37f, 0.8f, 0.5f, 0.195f}, // Tube3PreLoShelfQ
    {0.468f, 0.695002f, 0.5245f, 0.4f, 0.355f, 0, 0.555f, 0.695002f, 0.462756f}, // Tube3PreHiShelfFreq
    {0.374f, 0.312501f, 0.542f, 0.625499f, 0.436499f, 0.5f, 0.5f, 0.5f, 0.541497f}, // Tube3PreHiShelfGain
    {0.502001f, 0.598498f, 0.501499f, 0.502001f, 0.502001f, 0.5f, 0.502001f, 0.5f, 0.502001f}, // Tube3PreHiShelfQ
    {0.135001f, 0.232f, 0.311f, 0.4215f, 0, 0.2315f, 0.768622f, 0.232001f, 0.2315f}, // Tube3PostLoShelfFreq
    {0.687004f, 0.7075f, 0.5f, 0.584f, 0.623999f, 0.5f, 0.5f, 0.583499f, 0.5425f}, // Tube3PostLoShelfGain
    {0.2955f, 0.404499f, 0.2955f, 0.195001f, 0.2955f, 0.355f, 0.2955f, 0.2495f, 0.195001f}, // Tube3PostLoShelfQ
    {0.470499f, 0.6445f, 0.564998f, 0.37f, 0.3555f, 0.2325f, 0.3555f, 0.6445f, 0.462756f}, // Tube3PostHiShelfFreq
    {0.625496f, 0.668001f, 0.459f, 0.3545f, 0.562499f, 0.583333f, 0.5f, 0.5f, 0.4585f}, // Tube3PostHiShelfGain
    {0.505f, 0.602f, 0.505f, 0.505f, 0.505f, 0.327f, 0.505f, 0.602f, 0.505f}, // Tube3PostHiShelfQ
    {0.5f, 0.250001f, 1, 0.5f, 0.5f, 0, 0.5f, 0.500001f, 0.5f}, // Tube3VolCompThresh
    {0, 0, 0.714286f, 0.428571f, 0.285714f, 0.571429f, 1, 0.2f, 0.857143f}, // Tube3Mode
    {0, 0, 0, 0, 0, 1, 0, 1, 1}, // Tube3SineStereo
    {0.205f, 0.2f, 0.19f, 0.2f, 0.205f, 0.204001f, 0.205f, 0.2f, 0.2f}, // LowShelfMasterLink
    {0, 0, 1, 0, 0, 1, 0, 0, 0}, // Tube3DiffHPFreq
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube3Dummy6
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube3Dummy7
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube3Dummy8
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube3Dummy9
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, // Tube3Dummy10
    {0.708f, 0.708f, 0.708f, 0.708f, 0.708f, 0.708f, 0.708f, 0.708f, 0.708f}, // OutGain
    {0.245f, 0, 0.69f, 0.245f, 0.245f, 0, 0.245f, 0, 0.245f}, // DCFreq
    {0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f}, // OutLPQ
    {0, 0, 0, 0.0345f, 0, 0, 0, 0, 0.0345f}, // AddLPFreq
    {0, 0, 0, 0.499999f, 0, 0, 0, 0, 0.5015f}, // AddLPGain
    {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.0404999f, 0.1f, 0.1f, 0}, // IntegratorLeak
};
// clang-format on

constexpr bool kModelAllowsOversampling[] = {true, true, true, false, false, true, true, false, true};

} // namespace Nimb::T7M::ProfiledDistortionTables
