#pragma once

// The base of every module that computes control values, and the links through which they drive the parameters of
// other modules. Links are edited on the GUI thread, under the edit lock; only their values flow on the audio thread.

#include "engine/base/json/Value.h"
#include "engine/base/modulation/ModulationLinksModel.h"
#include "engine/modules/core/MvnPlugin.h"

namespace Mvn {

class ModulatorVoice;

class MvnModulator : public MvnPlugin {
public:
    static constexpr ModuleKind kKind = ModuleKind::Modulator;
    /// The script class from which a type of this kind derives its own, unless a class between has a script class.
    using ScriptedClass = MvnModulator;

    enum : int { kModAmount = kNumBaseParameters, kFreeze, kUnused1, kUnused2, kFirstModulatorParameter };

    explicit MvnModulator(const ModuleContext& context);

    int getNumInputs() const override { return 0; }
    int getNumOutputs() const override { return 1; }
    /// A modulator computes once in a control period, not once a frame.
    float getCpuCost() const override;

    void start() override;
    MvnPlugin* duplicate() override;

    /// Takes any level, and rebuilds the voices even for the present one.
    void setProcessingLevel(int level) override;
    void recreateVoiceManager() override;
    /// Carries the links over to the new voices, except those that a per-voice modulator cannot have.
    void rebuildVoices(VoiceRebuild how) override;

    void getState(mvnjson::value& out) override;
    /// The links wait for pass 1 of `afterStateRestored`, when their targets exist.
    bool setState(const mvnjson::value& state) override;
    using MvnPlugin::setState;
    void afterStateRestored(int pass) override;

    // Outputs.

    virtual int getNumModulationOutputs() const { return 1; }
    /// Whether a layer may shape its notes with this module.
    virtual bool isEnvelope() const { return false; }
    /// What the first voice gives. Any thread.
    virtual float getModulatorOutput(int output) const;
    /// What an output reads while there is no voice.
    virtual float getDefaultOutput(int /*output*/) const { return 0.0f; }

    /// The custom name, where the type allows one and it is not empty; else the default name.
    std::string getOutputName(int output) const;
    virtual std::string getDefaultOutputName(int /*output*/) const { return {}; }
    virtual bool hasCustomOutputNames() const { return false; }
    /// Empty for an output that has none.
    std::string getCustomOutputName(int output) const;

    /// The depth mode of the voices (`ModulationSource::getDepthMode`). Unless it is 0, "Mod amount" is bipolar.
    int getPolarity() const { return polarity; }

    // Links. An index outside the list does nothing.

    const Fendrel::ModulationLinksModel& getLinks() const { return links; }
    int getNumLinks() const { return links.getNumLinks(); }
    virtual int getMaxLinks() const { return 64; }
    /// Carries the number of links, after it has changed.
    mvnevents::Event<int>& getLinksChanged() { return links.sizeChanged; }

    // These three carry out the hub's link requests. Everybody else fires the requests.

    /// The link is "Bipolar" for a bipolar parameter, and else "Scaled".
    void addModulationLink(MvnPlugin* target, int parameter, int output);
    void addModulationLinkFromModel(const Fendrel::ModulationLinkModel* entry);
    void removeLinkAt(std::size_t index);

    void clearLinks();
    /// Replaces the links by copies of those of `wanted` whose targets exist.
    void recreateLinks(const Fendrel::ModulationLinksModel& wanted);

    // Other threads may use these too, from inside the edit lock's `Render` or `Visit`.

    void setLinkEnabled(int index, bool enabled);
    void setLinkAmount(int index, float amount);
    void setLinkMin(int index, float min);
    void setLinkMax(int index, float max);
    /// The numbers of a `LinkShaper` and of a `LinkPolarity`.
    void setLinkShaper(int index, int shaper);
    void setLinkMode(int index, int mode);
    void setLinkShaperAmount(int index, float shaperAmount);

    /// The text that the target of the first working link of `output` would show if that output gave `value`. Empty
    /// when there is no such link.
    std::string getLinkedTargetValue(int output, float value) const;

protected:
    void notifyStructureChanged() override;

    virtual void renameLinkTarget(const std::string& oldUid, const std::string& newUid);
    /// `rebuilt` has new voices, and perhaps another processing level.
    virtual void updateLinks(MvnPlugin& rebuilt);

    /// The voice that `getModulatorOutput` asks. Valid while the voice manager is being read.
    ModulatorVoice* getFirstVoice() const { return firstVoice; }

    /// Kept in the state for the editor.
    int selectedOutput = 0;

private:
    friend class ModulatorVoice;
    using Link = Fendrel::ModulationLinkModel;

    /// The depth of all links while "Mod amount" stands at `modAmount`.
    float depthAt(float modAmount) const;

    void addLink(MvnPlugin& target, const Link& attributes);
    void connectFirstVoice(int index, MvnPlugin& target);
    void disconnect(const Link& link);
    void removeLinksTo(const std::string& uid);
    void linksChanged();
    bool suitsPerVoiceSource(const Link& link) const;
    void answerLinkQuery(const std::string& targetUid, int parameter, std::vector<Link>& answer) const;

    Fendrel::ModulationLinksModel links;
    mvnjson::value pendingLinks;
    /// The pool changes its order as notes come and go. Valid while the voice manager is being read.
    std::atomic<ModulatorVoice*> firstVoice{nullptr};
    Fendrel::Relaxed<int> polarity = 0;
    std::vector<std::string> customOutputs;
};

/// The voice of every modulator. It computes `output` in `sourceHook`; one with several outputs also overrides
/// `getOutputValue`, which any thread may call with any index.
class ModulatorVoice : public MvnVoice, public Fendrel::ModulationSource {
public:
    explicit ModulatorVoice(MvnModulator& owningModule);

    void start() override;
    /// Takes the voice's own modulation, then runs `sourceHook` unless "Freeze" is on.
    void controlRateTick() override;
    bool process(float** /*inputs*/, float** /*outputs*/, int /*offset*/, int /*count*/) override { return true; }
    void setBypassed(bool bypassed) override;
    void detachFromOwner() override;
    /// The incoming ones.
    using MvnVoice::removeAllLinks;

    float getOutputValue(int /*output*/) const override { return output; }
    float getDepth() const override;
    int getDepthMode() const override { return getModulator().getPolarity(); }

    MvnModulator& getModulator() const { return static_cast<MvnModulator&>(getModule()); }

    /// Makes the links of a new note. `findVoice` takes the instance number of a module, and answers the note's
    /// `MvnVoice` of that module or null.
    template <typename FindVoice>
    void linkToVoices(FindVoice findVoice) {
        const Fendrel::ModulationLinksModel& links = getModulator().getLinks();
        for (int index = 0; index < links.getNumLinks(); ++index) {
            if (MvnVoice* target = findVoice(links.getLinkUserData(index)))
                connect(index, target->getModule(), target);
        }
    }

    /// Makes the run-time link of entry `index`, unless it exists: to the module itself where that takes links to the
    /// parameter, and else to `targetVoice`, which may be null.
    void connect(int index, MvnPlugin& target, MvnVoice* targetVoice);

protected:
    Fendrel::Relaxed<float> output = 0.0f;
};

} // namespace Mvn
