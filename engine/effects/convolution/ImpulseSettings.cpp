/*
 * Turns a sample file into the channels and gains that the convolvers take. The constructor runs
 * the whole chain in a fixed order: read, trim the quiet end, stretch and resample, then envelope
 * and normalisation. The normalisation is kept as a gain beside the samples and is not multiplied
 * into them. Wherever loading gives up, one channel without frames remains, so the accessors still
 * have a channel to answer from.
 */
#include "engine/effects/convolution/ImpulseSettings.h"

#include "dsp/maths/Clamp.h"
#include "dsp/maths/Units.h"
#include "dsp/spectral/PhaseVocoderPitchShifter.h"
#include "engine/effects/convolution/ImpulseEnvelope.h"
#include "engine/effects/convolution/RawDataSource.h"

#include <new>
#include <vector>

namespace Mvn {
namespace {

using namespace Fendrel::Dsp;

/// A state may stretch an impulse ten thousand times: at 192 kHz that takes one second of a 48 kHz file to two billion
/// frames, memory that the system grants and the host then cannot hold. Past this length, almost six minutes at
/// 192 kHz, an impulse loads nothing.
constexpr float kMostFrames = 1 << 26;
constexpr std::size_t kShifterFrameSize = 1024;
constexpr std::size_t kShifterOversampling = 32;

/// A fifth-order curve through six neighbouring samples, read at `fraction` of the way from the third to the fourth.
float interpolate(const std::array<float, 6>& neighbours, float fraction) {
    // `c` and `d` enclose the wanted point, `a` and `e` lie one sample further out, `b` and `f`
    // two. The sums build the polynomial from its highest power down. At fraction 0 the result is
    // `c`, and at 1 the coefficients cancel to `d`, so the curve passes through the samples
    // themselves.
    const auto [b, a, c, d, e, f] = neighbours;
    float sum = 25.0f * (a - e) + 50.0f * (d - c) + 5.0f * (f - b);
    sum = 126.0f * c - 124.0f * d + 61.0f * e - 64.0f * a - 12.0f * f + 13.0f * b + sum * fraction;
    sum = sum * fraction + 66.0f * d - 70.0f * c - 33.0f * e + 39.0f * a + 7.0f * f - 9.0f * b;
    sum = sum * fraction + 16.0f * (d + a) - b - 30.0f * c - e;
    sum = 16.0f * (d - a) + 2.0f * (b - e) + sum * fraction;
    return sum * fraction / 24.0f + c;
}

std::vector<float> resample(std::span<const float> source, std::size_t length) {
    // An impulse that needs no change of length is copied exactly, without going through the
    // curve.
    if (source.size() == length)
        return {source.begin(), source.end()};
    std::vector<float> result(length);
    for (std::size_t frame = 0; frame < length; ++frame) {
        // From 100 frames to 400, output frame 6 reads at 1.5, halfway between source samples 1
        // and 2. The division is never reached with a length of 0.
        const float position = static_cast<float>(frame * source.size()) / static_cast<float>(length);
        const auto whole = static_cast<std::ptrdiff_t>(position);
        std::array<float, 6> neighbours{};
        // The index is signed because the first outputs look up to two samples before the start.
        // Neighbours beyond either end count as silence.
        for (std::ptrdiff_t index = whole - 2; float& neighbour : neighbours) {
            neighbour = index >= 0 && index < std::ssize(source) ? source[index] : 0.0f;
            ++index;
        }
        result[frame] = interpolate(neighbours, position - static_cast<float>(whole));
    }
    return result;
}

/// The reciprocal of the energy, not of its root: the levels of stored sounds rest on that.
float energyNormalization(std::span<const float> samples) {
    constexpr double kReferenceEnergy = 6.0;
    constexpr double kLowestGainDb = -90.0;
    constexpr double kHighestGainDb = 48.0;
    double energy = 0.0;
    for (const double sample : samples)
        energy += sample * sample;
    // An energy of 1.5 gives a gain of 4. Silence gives 0, whose logarithm is minus infinity and
    // fails the lower bound below. Above 48 dB, which is an energy under about 0.024, the channel
    // also gets 0 and is not merely limited.
    const double gain = energy > 0.0 ? kReferenceEnergy / energy : 0.0;
    const double gainDb = 20.0 * std::log10(gain);
    return gainDb > kLowestGainDb && gainDb < kHighestGainDb ? static_cast<float>(gain) : 0.0f;
}

// Brings the loudest sample to 1: a peak of 0.25 gives a gain of 4.
float peakNormalization(std::span<const float> samples) {
    float peak = 0.0f;
    for (const float sample : samples)
        peak = std::max(peak, std::abs(sample));
    // A silent channel, and one too faint for its gain to be a float, stays inactive.
    const float gain = 1.0f / peak;
    return std::isfinite(gain) ? gain : 0.0f;
}

void applyEnvelope(std::span<float> samples, const ImpulseShape& shape, const ImpulseStageValues& seconds,
                   float sampleRate) {
    // Each stage is cut to whole frames on its own. The envelope and the start of the release use
    // these same counts, so they cannot drift apart by rounding.
    const auto framesOf = [&](ImpulseStage stage) {
        return truncateTo(seconds[stage] * sampleRate, 0, std::numeric_limits<int>::max());
    };
    ADSR envelope({.attackFrames = framesOf(kAttackStage),
                   .holdFrames = framesOf(kHoldStage),
                   .decayFrames = framesOf(kDecayStage),
                   .sustainLevel = shape.sustainLevel,
                   .releaseFrames = framesOf(kReleaseStage),
                   .attackCurve = shape.attackCurve,
                   .fallCurve = shape.fallCurve});
    // `ADSR` has no length for the sustain and rests at its level until told to release, so the
    // time is counted here. Four stages of 0.25 s at 48 kHz put the release at frame 48000. An
    // impulse that ends earlier never reaches it.
    std::size_t releaseStart = 0;
    for (const ImpulseStage stage : {kAttackStage, kHoldStage, kDecayStage, kSustainStage})
        releaseStart += framesOf(stage);

    for (std::size_t frame = 0; frame < samples.size(); ++frame) {
        // The release comes before the tick, so this frame already takes the first step down.
        // Frames after the release has ended are multiplied by 0.
        if (frame == releaseStart)
            envelope.release();
        samples[frame] *= envelope.tick();
    }
}

} // namespace

ImpulseSettings::ImpulseSettings(FileSystem* files, std::string filePath, const ImpulseShape& shape,
                                 ConvolverEffectSettings& settings, float sampleRate)
    : path(std::move(filePath)) {
    RawDataSource source;
    // On failure `channels` keeps the one empty channel it was made with, which `getNumFrames`
    // relies on.
    if (!source.open(files, path))
        return;
    channels.resize(source.getNumChannels());
    for (int channel = 0; channel < getNumChannels(); ++channel)
        channels[channel].samples = source.readChannel(channel);

    const std::size_t keptFrames = audibleLength(settings.trimDb);
    const float stretch = settings.stretchFactor(shape.stretch);
    // One second at 48 kHz, stretched by 2 for an engine at 96 kHz, gives 2 * 2 * 48000 = 192000
    // frames. The test below is written as a negation so that NaN, from a rate of 0 with no frames
    // kept, fails it too.
    const float stretchedFrames = sampleRate / source.getSampleRate() * stretch * static_cast<float>(keptFrames);
    // A file that gives a rate of 0 asks for more frames than can be counted; that too loads nothing.
    if (!(stretchedFrames >= 0.0f && stretchedFrames <= kMostFrames)) {
        channels = std::vector<Channel>(1);
        return;
    }
    const auto length = static_cast<std::size_t>(stretchedFrames);
    try {
        for (Channel& channel : channels) {
            std::vector<float>& samples = channel.samples;
            samples.resize(keptFrames);
            if (settings.pitchPreservingStretch) {
                // Resampling by the stretch changes the pitch along with the length, so the pitch
                // is shifted beforehand to make up for it. Each channel has a shifter of its own
                // and carries nothing over from the other.
                PhaseVocoderPitchShifter(kShifterFrameSize, kShifterOversampling)
                    .process(stretch, samples.size(), samples.data(), samples.data());
            }
            samples = resample(samples, length);
        }
    } catch (const std::bad_alloc&) {
        // Memory may run out with one channel already resampled and the other not, so both are
        // dropped rather than left with unequal lengths.
        channels = std::vector<Channel>(1);
        return;
    }

    if (settings.useEnvelope) {
        // Has to precede `applyEnvelope`, whose stage lengths come from the longest times that are
        // rewritten here.
        if (settings.autofitEnvelope)
            settings.fitEnvelope(shape.stageTimes, length, sampleRate);
        // Measured at this point, the gain ignores what the envelope takes away, so a short
        // envelope also makes the impulse quieter. Measured after it, the gain makes up for the
        // loss.
        if (settings.normalizeMode == ConvolverEffectSettings::kBeforeEnvelope)
            normalize(settings.rmsNormalization);
        for (Channel& channel : channels)
            applyEnvelope(channel.samples, shape, settings.stageSeconds(shape.stageTimes), sampleRate);
    }
    // Without an envelope the impulse is normalised whatever the mode says.
    if (!settings.useEnvelope || settings.normalizeMode == ConvolverEffectSettings::kAfterEnvelope)
        normalize(settings.rmsNormalization);
}

std::size_t ImpulseSettings::audibleLength(float trimDb) const {
    std::size_t length = getNumFrames();
    if (trimDb >= 0.0f)
        return length;
    const float threshold = dbToLinear(trimDb);
    const auto endsQuietly = [&](const Channel& channel) { return std::abs(channel.samples[length - 1]) < threshold; };
    // The length is tested first because `endsQuietly` reads the sample before it. One channel
    // that is still loud stops the cut for all, which keeps them equally long. Quiet passages
    // before that point stay, and an impulse that is quiet throughout gives 0.
    while (length > 0 && std::ranges::all_of(channels, endsQuietly))
        --length;
    return length;
}

// Channels are measured separately, so two of unequal level get different gains. The voices leave
// out a channel whose gain is 0.
void ImpulseSettings::normalize(bool byEnergy) {
    for (Channel& channel : channels)
        channel.gain = byEnergy ? energyNormalization(channel.samples) : peakNormalization(channel.samples);
}

} // namespace Mvn
