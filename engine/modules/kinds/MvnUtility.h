#pragma once

// The base of modules that neither sound nor modulate, but act on other modules. Threads are as for `MvnPlugin`.

#include "engine/modules/core/MvnPlugin.h"

namespace Mvn {

class MvnUtility : public MvnPlugin {
public:
    static constexpr ModuleKind kKind = ModuleKind::Utility;
    /// The script class from which a type of this kind derives its own, unless a class between has a script class.
    using ScriptedClass = MvnUtility;

    enum : int { kFirstUtilityParameter = kNumBaseParameters };

    explicit MvnUtility(const ModuleContext& context) : MvnPlugin(context) {
        MvnPlugin::applyProcessingLevel(kGlobalLevel);
    }

    int getNumInputs() const override { return 0; }
    int getNumOutputs() const override { return 0; }
};

/// A voice that only holds parameter values.
class UtilityVoice : public MvnVoice {
public:
    using MvnVoice::MvnVoice;

    bool process(float** /*inputs*/, float** /*outputs*/, int /*offset*/, int /*count*/) override { return true; }
};

} // namespace Mvn
