// Modulation at run time: links that join an output of a source to a parameter of a target. The audio thread applies
// them and makes those of a note. The lists have no lock, so any other thread links and unlinks only while it keeps the
// audio thread out.
#pragma once

#include "engine/base/modulation/ModulationLinkModel.h"
#include "engine/base/plugin/ParameterSet.h"
#include "engine/base/pools/LockFreePtrVectorPool.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Fendrel {

class ModulationLinksModel;
class ModulationSource;
class ModulationTarget;

/// What the links to one parameter do to its value.
struct ModulationTransform {
    float scale = 1.0f;
    float offset = 0.0f;

    /// Adds what a link does when its source gives `sourceValue`, with that depth and depth mode.
    void accumulate(const ModulationLinkModel& link, float sourceValue, float depth, int depthMode);
    /// The result is clamped to 0..1.
    float apply(float value) const;
};

class ModulationLink {
public:
    /// Takes a record from the source's pool and links it in, as entry `index` of `links` describes.
    static ModulationLink& create(ModulationSource& source, ModulationTarget& target, const ModulationLinksModel& links,
                                  int index);

    /// Ends the link and returns the record to its pool. The parameter gets its owner's value back: at once, or in the
    /// next modulation pass when the target has other links.
    void unlink();

    /// Adds to `transform` what this link does when its source gives `sourceValue`.
    void accumulate(float sourceValue, ModulationTransform& transform) const;

    const ModulationLinkModel& getModel() const { return *model; }

private:
    friend class ModulationSource;
    friend class ModulationTarget;

    /// Unlinks without a word to the target's overrides.
    void release();

    ModulationSource* source = nullptr;
    ModulationTarget* target = nullptr;
    std::shared_ptr<ModulationLinkModel> model;
    ModulationLink* nextInTarget = nullptr;
    ModulationLink* nextInSource = nullptr;
};

using ModulationLinkPool = LockFreePtrVectorPool<ModulationLink>;

class ModulationSource {
public:
    explicit ModulationSource(ModulationLinkPool& linkPool) : pool(linkPool) {}
    virtual ~ModulationSource();
    ModulationSource(const ModulationSource&) = delete;
    ModulationSource& operator=(const ModulationSource&) = delete;

    virtual float getOutputValue(int output) const = 0;
    virtual float getDepth() const { return 1.0f; }
    /// With 0 the depth runs from 0 to 1. With any other mode 0.5 is no depth and less inverts the source; mode 1 also
    /// moves the source into the upper half of its range, or inverted into the lower.
    virtual int getDepthMode() const { return 0; }
    /// Computes the outputs for the next control period.
    virtual void sourceHook() {}

    /// The links of an inactive source do nothing.
    bool isSourceActive() const { return sourceActive; }
    void setSourceActive(bool active) { sourceActive = active; }

    /// The newest outgoing link whose model has that id, or null. A model can have one link per sounding note.
    ModulationLink* findLinkById(std::uint64_t id) const;
    void removeAllLinks();

private:
    friend class ModulationLink;

    ModulationLink* outgoingLinks = nullptr;
    bool sourceActive = true;
    ModulationLinkPool& pool;
};

/// Keeps its own value of each parameter of its owner.
class ModulationTarget {
public:
    explicit ModulationTarget(int numParameters);
    virtual ~ModulationTarget();
    ModulationTarget(const ModulationTarget&) = delete;
    ModulationTarget& operator=(const ModulationTarget&) = delete;

    virtual void removeAllLinks();
    /// The modulation pass, once per control period: works the linked parameters out from the owner's values.
    virtual void applyModulation();

    /// Receives the value that a parameter has for this target, modulation included.
    virtual void setBaseValue(int index, float value);
    /// 0 for an index out of range.
    virtual float getVoiceParameter(int index) const;
    virtual float getOwnerParameter(int index) const = 0;
    virtual bool isOwnerParameterBipolar(int index) const = 0;

    /// Whether the last pass set this parameter.
    bool isModulated(int index) const { return modulated.test(index); }
    bool hasIncomingLinks() const { return incomingLinks != nullptr; }
    bool hasLink(const ModulationSource& source, const ModulationLinkModel& model) const;

protected:
    bool hasParameter(int index) const { return static_cast<std::size_t>(index) < baseValues.size(); }
    std::span<float> getBaseValues() { return baseValues; }
    std::span<const float> getBaseValues() const { return baseValues; }

private:
    friend class ModulationLink;

    bool canModulate(int index) const { return ParameterSet::canHold(index) && hasParameter(index); }
    void addLink(ModulationLink& link);
    void restoreAfterUnlink(int parameter);
    void applyIncomingLinks();

    std::vector<float> baseValues;
    ModulationLink* incomingLinks = nullptr;
    ParameterSet modulated;
};

} // namespace Fendrel
