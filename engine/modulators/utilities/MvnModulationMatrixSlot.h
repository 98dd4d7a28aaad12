#pragma once

// One row of a modulation matrix: it has a link made from its "Source" to its "Target", and steers that link with its
// other parameters. The link belongs to the source and is saved with it. Links are made and found on the GUI thread;
// the audio thread only writes the numbers of the one that the slot holds.

#include "engine/base/modulation/ModulationLinkModel.h"
#include "engine/modulators/utilities/MatrixChoices.h"
#include "engine/modules/core/ModuleReference.h"
#include "engine/modules/kinds/MvnUtility.h"

namespace Mvn {

class MvnModulationMatrixSlot final : public MvnUtility {
public:
    enum : int {
        kSource = kFirstUtilityParameter,
        kTarget,
        kMode,
        kMin,
        kMax,
        kAmount,
        kEnabled,
        kShaper,
        kShaperAmount,
        kParameterCount,
    };

    explicit MvnModulationMatrixSlot(const ModuleContext& context);

    void stop() override;

    void getState(mvnjson::value& out) override;
    bool setState(const mvnjson::value& state) override;
    using MvnUtility::setState;
    /// Makes no link: the slot takes the one that its source restores.
    void afterStateRestored(int pass) override;

private:
    using Link = Fendrel::ModulationLinkModel;
    class Voice;

    static constexpr std::int64_t kUnlinked = -1;

    /// What the choices came to. Modules go by their instance numbers, 0 for none.
    struct Route {
        std::uint64_t source = 0;
        int output = 0;
        std::uint64_t target = 0;
        int parameter = 0;

        bool operator==(const Route&) const = default;
    };

    static Route routeOf(const MatrixChoices::Source& from, const MatrixChoices::Target& to);

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
    void handleParameterChange(int index, float value);

    void rebuildLink();
    void addLink(MvnModulator& modulator, const MvnPlugin& target);
    void removeLink();
    void writeParametersTo(Link& steered) const;
    void remember(const MatrixChoices::Source& from, const MatrixChoices::Target& to);

    /// Finds the slot's link again after its source's list has changed.
    void locateLink();
    bool couldOwn(const Link& candidate) const;
    void hold(std::shared_ptr<Link> found);

    const MatrixChoices choices;
    Route route;
    ModulePointer<MvnModulator> source;
    mvnevents::ScopedCallbackID sourceLinksChanged;

    /// Changes under the edit lock.
    std::shared_ptr<Link> link;
    /// Where the link is in its source's list. It outlasts the link, which the source may be about to make anew.
    std::int64_t position = kUnlinked;
};

} // namespace Mvn
