// The list of all the library's effects, from which a host creates them by type id. Any thread may read it.
#pragma once

#include "effects-library/framework/T7Effect.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Nimb::T7M {

struct CatalogueEntry {
    /// "@T7" and the class name. Projects store it.
    std::string typeId;
    std::string displayName;
    /// The host should pass its idle calls on to this effect.
    bool wantsIdle = false;
    /// The effect reads the song position from its host record, which the host must then keep up to date. The
    /// others never look at it.
    bool followsHostPosition = false;
    /// The effect comes without a host record; `init` hands it one.
    std::unique_ptr<T7Effect> (*create)(kvDSP_Parent* parent) = nullptr;
};

/// Every effect, family by family.
std::span<const CatalogueEntry> effectCatalogue();

/// Null for an unknown id.
const CatalogueEntry* findEffect(std::string_view typeId);

/// What a family adds its effects to.
struct EffectList {
    struct Options {
        /// Where it is not the class name.
        const char* displayName = nullptr;
        bool wantsIdle = false;
    };

    /// `extraArguments` follow the parent and the host record in the call of the constructor.
    template <typename Effect, auto... extraArguments>
    void add(const char* className, Options options = {nullptr, false}) {
        entries.push_back({std::string("@T7") + className, options.displayName ? options.displayName : className,
                           options.wantsIdle, followsHostPosition<Effect>(),
                           [](kvDSP_Parent* parent) -> std::unique_ptr<T7Effect> {
                               return std::make_unique<Effect>(parent, nullptr, extraArguments...);
                           }});
    }

    std::vector<CatalogueEntry> entries;

private:
    /// An effect that reads the position says so with `static constexpr bool kFollowsHostPosition = true`.
    template <typename Effect>
    static constexpr bool followsHostPosition() {
        if constexpr (requires { Effect::kFollowsHostPosition; })
            return Effect::kFollowsHostPosition;
        else
            return false;
    }
};

// Each is in the Effects.cpp of its family's folder.
void listDynamicsEffects(EffectList& list);
void listEqEffects(EffectList& list);
void listReverbEffects(EffectList& list);
void listDelayEffects(EffectList& list);
void listModulationEffects(EffectList& list);
void listDistortionEffects(EffectList& list);
void listPitchEffects(EffectList& list);

} // namespace Nimb::T7M
