/*
 * Computes gains in one effect and applies them in another, linked by a shared handle. The
 * compressor's voice fills the gains and passes its audio through; the gain effect's voice reads
 * them through the handle for each block. A restored state first names the compressor by its uid,
 * and a later pass turns that name into a handle.
 */
#include "engine/effects/dynamics/Sidechain.h"

#include "dsp/maths/Shapers.h"
#include "engine/modules/core/InstrumentBase.h"
#include "engine/modules/core/StereoLoop.h"

namespace Mvn {

using namespace Fendrel::Dsp;

class SidechainCompressorEffect::Voice final : public DetectorVoice {
public:
    using DetectorVoice::DetectorVoice;

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // What the gain effects read is each frame's gain with its make-up.
        const BlockGains gains = computeGains(inputs, offset, count);
        // The product is written back in place, so the make-up must be multiplied in just once per
        // block.
        for (int frame = 0; frame < count; ++frame)
            gains.law[frame] *= gains.makeup[frame];
        passThrough(inputs, outputs, offset, count);
        return true;
    }
};

SidechainCompressorEffect::SidechainCompressorEffect(const ModuleContext& context) : CompressorBase(context) {
    // The text uses the same conversion as the options, so a width under 0.05 dB reads as 0:
    // position 0.001 of a 30 dB maximum is 0.03 dB.
    editParameter(kKneeWidth).text = [this](float value) { return decibelText(options.kneeDbAt(value)); };
}

void SidechainCompressorEffect::start() {
    const auto edit = lockForEdit();
    CompressorBase::start();
    resetGains();
}

void SidechainCompressorEffect::beforeDelete() {
    // Readers must find nothing at the handle before the base class begins its part of the
    // deletion.
    handle->publish(nullptr);
    CompressorBase::beforeDelete();
}

const float* SidechainCompressorEffect::getLiveGains() const {
    // The walk starts at this module and goes outwards, so one bypassed container at any depth is
    // enough to withhold the gains.
    for (const MvnPlugin* module = this; module; module = module->getParentModule()) {
        if (module->isBypassed())
            return nullptr;
    }
    return getGains();
}

float SidechainCompressorEffect::shownRatio(float slope) const {
    return isOn(getParameter(kUpwards)) ? slope : CompressorBase::shownRatio(slope);
}

std::unique_ptr<Fendrel::IVoiceManager> SidechainCompressorEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

class SidechainGainEffect::Voice final : public VoiceOf<SidechainGainEffect> {
public:
    using VoiceOf::VoiceOf;

    bool process(float** inputs, float** outputs, int offset, int count) override {
        // The source is read once and used for the whole block. With no compressor or no live
        // gains, the input passes through unchanged.
        const auto compressor = getModule().source->read();
        const float depth = getVoiceParameter(kDryWet);
        if (const float* gain = compressor ? compressor->getLiveGains() : nullptr)
            mapStereo(inputs, outputs, offset, count, [&](Stereo dry) { return dry * blend(1.0f, *gain++, depth); });
        else
            passThrough(inputs, outputs, offset, count);
        return true;
    }
};

void SidechainGainEffect::getState(mvnjson::value& out) {
    MvnEffect::getState(out);
    const auto compressor = source->read();
    out["sidechainUid"] = compressor ? compressor->getUid() : std::string();
}

bool SidechainGainEffect::setState(const mvnjson::value& state) {
    const RestoreScope restoring(*this);
    const bool accepted = MvnEffect::setState(state);
    // A fresh, empty handle cuts the old link at once but keeps `source` non-null, so the effect
    // passes audio through until the new name is resolved.
    source = std::make_shared<Handle>();
    sidechainUid = state.getString("sidechainUid");
    return accepted;
}

void SidechainGainEffect::afterStateRestored(int pass) {
    MvnEffect::afterStateRestored(pass);
    if (pass == 1 && !sidechainUid.empty())
        resolveSidechain();
}

void SidechainGainEffect::resolveSidechain() {
    const auto edit = lockForEdit();
    MvnPlugin* const named = getOwnerInstrument().findModule(sidechainUid);
    // An unknown uid or a module of another type ends in null here; the name then stays pending
    // and the source stays empty.
    if (const auto* compressor = dynamic_cast<SidechainCompressorEffect*>(named)) {
        source = compressor->getHandle();
        sidechainUid.clear();
    }
}

std::unique_ptr<Fendrel::IVoiceManager> SidechainGainEffect::createVoiceManager() {
    return makeVoices<Voice>(*this);
}

} // namespace Mvn
