// The effect's parameters and its bypass switch as JUCE sees them. Any thread.
#include "bridge/processor/MVNVSTPluginInstance.h"

namespace juce {

// Presents the effect's parameters and its bypass switch to JUCE as two kinds of parameter.
// Ordinary ones keep no value of their own: reading, writing and texts go straight to the effect
// by index. The bypass switch does keep its state, and passes it on if the effect can bypass
// itself. The list is built once, from the processor's constructor.
class MVNVSTPluginInstance::VSTParameter final : public HostedAudioProcessorParameter {
public:
    VSTParameter(const Bridge::HostedEffect& hosted, int effectIndex, bool affectsOthers)
        : effect(hosted), index(effectIndex), automatable(effect.dispatchToEffect(effCanBeAutomated, index) != 0),
          meta(affectsOthers) {}

    float getValue() const override { return effect.getParameter(index); }
    void setValue(float value) override { effect.setParameter(index, value); }
    float getDefaultValue() const override { return 0.0f; }

    // The position in the effect is the identity, so saved automation depends on the effect
    // keeping its order.
    String getParameterID() const override { return String(index); }
    String getName(int) const override { return ask(effGetParamName); }
    String getLabel() const override { return ask(effGetParamLabel); }
    String getCurrentValueAsText() const override { return ask(effGetParamDisplay); }

    // The effect has a text for no value but the current one.
    String getText(float value, int maxLength) const override { return String(value).substring(0, maxLength); }
    float getValueForText(const String& text) const override {
        // Drops units and other text first: "-6.5 dB" is read as -6.5, and a text without digits
        // as 0.
        return text.retainCharacters("-0123456789.").getFloatValue();
    }

    bool isAutomatable() const override { return automatable; }
    bool isMetaParameter() const override { return meta; }

private:
    String ask(EffectOpcode opcode) const { return effect.askText(opcode, index).text.trim(); }

    // The base class owns the parameters and is destroyed after the processor's own members, so a
    // parameter's destructor must not use this.
    const Bridge::HostedEffect& effect;
    const int index;
    const bool automatable;
    const bool meta;
};

class MVNVSTPluginInstance::VST2BypassParameter final : public AudioPluginInstance::Parameter {
public:
    explicit VST2BypassParameter(const MVNVSTPluginInstance& instance) : owner(instance) {}

    float getValue() const override { return isOn ? 1.0f : 0.0f; }
    void setValue(float value) override {
        isOn = meansOn(value);
        // The audio path comes through here by way of updateSoftBypass(), hence the call without
        // the lock.
        if (owner.supportsSoftBypass)
            owner.effect->dispatchWithoutLock(effSetBypass, 0, meansOn(value) ? 1 : 0);
    }
    float getDefaultValue() const override { return 0.0f; }

    String getParameterID() const override { return {}; }
    String getName(int) const override { return "Bypass"; }
    String getLabel() const override { return {}; }
    String getText(float value, int) const override { return meansOn(value) ? "On" : "Off"; }
    StringArray getAllValueStrings() const override { return {"Off", "On"}; }
    float getValueForText(const String& text) const override {
        // The list is in lower case, so the text is converted first. "Yes" and "2" give 1, "off"
        // and an empty text give 0.
        return StringArray{"on", "yes", "true"}.contains(text.toLowerCase()) || text.getIntValue() != 0 ? 1.0f : 0.0f;
    }

    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }

private:
    static bool meansOn(float value) { return !Bridge::isNearlyEqual(value, 0.0f); }

    const MVNVSTPluginInstance& owner;
    // Atomic because the audio thread sets it while others may read it.
    std::atomic<bool> isOn = false;
};

void MVNVSTPluginInstance::buildParameterList(const Array<int>& metaParameterIndexes) {
    bypassParameter = std::make_unique<VST2BypassParameter>(*this);

    AudioProcessorParameterGroup all;
    // Added in the effect's order, so that handleNotice() can use an index from the effect
    // directly. The bypass switch stays out of the tree and would otherwise shift nothing but the
    // end of it.
    for (int index = 0; index < effect->read(&AEffect::numParams); ++index)
        all.addChild(std::make_unique<VSTParameter>(*effect, index, metaParameterIndexes.contains(index)));
    setHostedParameterTree(std::move(all));
}

} // namespace juce
