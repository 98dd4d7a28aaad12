// The programs of a hosted effect. For the host's control threads.
#pragma once

#include "bridge/effect/HostedEffect.h"

namespace Bridge {

class Programs {
public:
    /// The current program as it stands, with the edits that selecting another would lose.
    struct Snapshot {
        int index = 0;
        juce::String name;
        std::vector<float> values;
    };

    explicit Programs(const HostedEffect& hosted) : effect(hosted) {}

    int count() const { return std::max(effect.read(&AEffect::numPrograms), 0); }
    int current() const { return static_cast<int>(effect.dispatchToEffect(effGetProgram)); }
    void select(int index) const;

    juce::String getName(int index) const;
    juce::String getCurrentProgramNameFromEffect() const;
    /// Only the current program can be renamed.
    void rename(int index, const juce::String& name) const;
    /// Visits every program of an effect that cannot name them by index.
    void refreshProgramNames() const;

    Snapshot takeSnapshot() const;
    void restore(const Snapshot& snapshot) const;

private:
    HostedEffect::Text askName(int index) const;

    const HostedEffect& effect;
};

} // namespace Bridge
