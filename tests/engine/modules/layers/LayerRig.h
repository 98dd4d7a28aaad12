// Plays the instrument for one layer, at 48 kHz with a control period of 128 frames.
#pragma once

#include "engine/base/json/Parser.h"
#include "engine/modules/layers/LayerVoice.h"
#include "tests/support/modules/ModuleRig.h"
#include "tests/support/modules/TestModules.h"

#include <algorithm>

namespace Testing {

/// "@TestOffset" adds its "Dry/Wet" to the signal, which shows where in the layer it runs.
class OffsetEffect final : public Mvn::MvnEffect {
public:
    using MvnEffect::MvnEffect;

private:
    struct Voice final : Mvn::MvnVoice {
        using MvnVoice::MvnVoice;

        bool process(float** inputs, float** outputs, int offset, int count) override {
            for (int i = offset; i < offset + count; ++i) {
                outputs[0][i] = inputs[0][i] + getVoiceParameter(kDryWet);
                outputs[1][i] = inputs[1][i] + getVoiceParameter(kDryWet);
            }
            return true;
        }
    };

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override { return makeVoices<Voice>(*this); }
};

class LayerRig {
public:
    static constexpr const char* kConstantOsc =
        R"("oscs": [{"path": "@TestOsc", "uid": "osc", "pluginSettings": {"constant": true}}])";

    /// The texts are members of JSON objects. The layer is panned left, where it has unit gain.
    explicit LayerRig(const std::string& settings = {}, const std::string& content = kConstantOsc) {
        layer->start();
        layer->setState(mvnjson::parseOrNull(R"({"uid": "layer", "parameters": ["-", "-", "-", "-", 0.0],
            "pluginSettings": {)" + settings +
                                             "}, " + content + "}"));
        layer->afterStateRestored(0);
        layer->afterStateRestored(1);
        layer->controlRateTick();
    }

    Mvn::MvnLayer* operator->() const { return layer.get(); }
    Mvn::MvnPlugin& module(std::string_view uid) const { return *host.instrument.findModule(uid); }

    void send(int status, int first, int second) {
        const std::uint8_t message[] = {std::uint8_t(status), std::uint8_t(first), std::uint8_t(second)};
        host.asAudioThread([&] { layer->processMidiMessage(message); });
    }
    void noteOn(int note, int channel = 0) { send(0x90 | channel, note, 100); }
    void noteOff(int note, int channel = 0) { send(0x80 | channel, note, 64); }

    /// The left output.
    Signal render(int frames) {
        Signal left(static_cast<std::size_t>(frames));
        Signal right = left;
        float* outputs[] = {left.data(), right.data()};
        host.asAudioThread([&] {
            for (int offset = 0, count = 0; offset < frames; offset += count) {
                count = std::min(frames - offset, kPeriod - position % kPeriod);
                layer->processBlock(nullptr, outputs, offset, count);
                if ((position += count) % kPeriod == 0)
                    layer->controlRateTick();
            }
        });
        return left;
    }
    /// The output once all short fades are over.
    float settle() { return render(16 * kPeriod).back(); }

    /// Of the voices that sound and are not on their way out, in ascending order.
    std::vector<int> notes() const {
        std::vector<int> found;
        layer->forEachActiveVoice([&](const Mvn::MvnVoice& voice) {
            if (!voice.isFadingOut() && !voice.isSilenced())
                found.push_back(voice.getNote());
        });
        std::ranges::sort(found);
        return found;
    }

    int numVoicesOf(std::string_view uid) const { return module(uid).readVoiceManager()->getNumActiveVoices(); }

    /// Of the newest voice of "osc" in the last block, as a note number.
    float pitch() const {
        const auto* voice = static_cast<TestOsc::Voice*>(module("osc").readVoiceManager()->getNewestVoice());
        return 69.0f + 12.0f * std::log2(voice->frequencyHz / 440.0f);
    }

    mvnjson::value state() const {
        mvnjson::value saved(mvnjson::Kind::Object);
        layer->getState(saved);
        return saved;
    }

    static constexpr int kPeriod = 128;

    ModuleRig host{registerTypes};
    Fendrel::PluginPtr<Mvn::MvnLayer> layer = Mvn::MvnLayer::create(host.instrument, "layer");

private:
    static void registerTypes(Mvn::PluginFactory& factory) {
        static constexpr Mvn::MvnPluginInfo kOffsetInfo{Mvn::ModuleKind::Effect, "@TestOffset", "Offset", "", 0x18};
        registerTestModules(factory);
        factory.registerType<OffsetEffect>(kOffsetInfo);
    }

    int position = 0;
};

} // namespace Testing
