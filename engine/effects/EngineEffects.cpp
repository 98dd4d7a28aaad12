/*
 * Hands the engine's effect and container classes to a PluginFactory, each under a fixed
 * identifier that starts with an at sign. It is one flat function without state or conditions, so
 * an effect is added with its include and one registerType line. The concrete headers are included
 * here and not in EngineEffects.h, which only forward-declares the factory, so callers do not
 * depend on them.
 */
#include "engine/effects/EngineEffects.h"

#include "engine/effects/analysis/EnvelopeFollowerEffect.h"
#include "engine/effects/analysis/PitchDetectionEffect.h"
#include "engine/effects/analysis/RmsEstimationEffect.h"
#include "engine/effects/analysis/ZeroCrossingExtractorEffect.h"
#include "engine/effects/containers/CrossoverEffect.h"
#include "engine/effects/containers/EffectsBus.h"
#include "engine/effects/containers/MidSideProcessorEffect.h"
#include "engine/effects/convolution/ConvolverEffect.h"
#include "engine/effects/distortion/BitCrushEffect.h"
#include "engine/effects/distortion/DriveShaperEffect.h"
#include "engine/effects/distortion/QuarlDriveEffect.h"
#include "engine/effects/distortion/SampleAndHoldEffect.h"
#include "engine/effects/dynamics/CompressorEffect.h"
#include "engine/effects/dynamics/QuarlLimiterEffect.h"
#include "engine/effects/dynamics/Sidechain.h"
#include "engine/effects/granular/GranularShifterEffect.h"
#include "engine/effects/granular/MvnGranulator.h"
#include "engine/effects/granular/SlowdownEffect.h"
#include "engine/effects/modulation/MvnChorus.h"
#include "engine/effects/modulation/MvnPhaser.h"
#include "engine/effects/modulation/MvnRotarySpeaker.h"
#include "engine/effects/modulation/WahEffect.h"
#include "engine/effects/reverb/RuzozEdirizEffect.h"
#include "engine/effects/time/MvnDelay.h"
#include "engine/effects/time/MvnFractalDelay.h"
#include "engine/effects/utility/GainEffect.h"
#include "engine/effects/utility/PanEffect.h"
#include "engine/modules/registry/PluginFactory.h"

namespace Mvn {

// The identifiers are literals and not derived from the class names: renaming a class leaves its
// identifier as it was, while editing a literal gives the effect a different one.
void registerEngineEffects(PluginFactory& factory) {
    // No include is named after ParallelEffectChain; its definition comes in through one of the
    // other headers.
    factory.registerType<ParallelEffectChain>("@ParallelChain");
    factory.registerType<EffectsBus>("@FxBus");
    factory.registerType<MidSideProcessorEffect>("@MSPR");
    factory.registerType<Crossover2BandsEffect>("@Crossover2");
    // The identifiers for two and four bands carry the count, but the one for three bands is plain
    // "@Crossover".
    factory.registerType<Crossover3BandsEffect>("@Crossover");
    factory.registerType<Crossover4BandsEffect>("@Crossover4");

    factory.registerType<CompressorEffect>("@Compressor");
    factory.registerType<SidechainCompressorEffect>("@SidechainCompressor");
    factory.registerType<SidechainGainEffect>("@SidechainGain");
    factory.registerType<QuarlLimiterEffect>("@QRLMT");
    factory.registerType<BitCrushEffect>("@Bitcrush");
    factory.registerType<QuarlDriveEffect>("@QRDRV");
    factory.registerType<DriveShaperEffect>("@DriveShaper");
    factory.registerType<SampleAndHoldEffect>("@SampleAndHoldFX");

    factory.registerType<ConvolverEffect>("@Convolver");
    // Class name and identifier have nothing recognisable in common, so this line is what ties the
    // two together.
    factory.registerType<RuzozEdirizEffect>("@NMDVB");
    factory.registerType<MvnGranulator>("@Granulator");
    factory.registerType<GranularShifterEffect>("@GranularShifter");
    factory.registerType<SlowdownEffect>("@Slowdown");

    factory.registerType<MvnDelay>("@Delay");
    factory.registerType<MvnFractalDelay>("@FracDelay");
    factory.registerType<MvnChorus>("@Chorus");
    factory.registerType<MvnPhaser>("@Phaser");
    factory.registerType<MvnRotarySpeaker>("@RotarySpeaker");
    factory.registerType<WahEffect>("@Wah");

    // These four derive from AnalyserEffect: their result is a reading for modulators, not
    // processed audio.
    factory.registerType<EnvelopeFollowerEffect>("@ENVFL");
    factory.registerType<RmsEstimationEffect>("@RMSEST");
    factory.registerType<ZeroCrossingExtractorEffect>("@ZCEXT");
    factory.registerType<PitchDetectionEffect>("@XTRHPS");

    factory.registerType<PanEffect>("@Pan");
    factory.registerType<GainEffect>("@Gain");
}

} // namespace Mvn
