/*
 * Runs the shared plate network and puts nothing into the two places where its siblings insert a
 * pitch layer.
 */
#include "effects-library/reverbs/plates/DattorroReverbSimplified.h"

#include "effects-library/reverbs/plates/PlateParameters.h"

namespace Nimb::T7M {
namespace {

constexpr auto kParameters = joinRows(kPlateNetworkRows, kPlateOutputRows);
static_assert(std::size(kParameters) == DattorroReverbSimplified::kParameterCount);

} // namespace

DattorroReverbSimplified::DattorroReverbSimplified(kvDSP_Parent* parent, const T7HostInfo* host)
    : PlateReverb(parent, host, kModulationSpeed) {
    declareParameters(kParameters);
}

void DattorroReverbSimplified::processBlock(const StereoBlock& block) {
    // The cross-feed falls from 1 at no width to 0 at full width, and never turns negative.
    render(block, {.crossFeed = 1.0f - getParameter(kStereoWidth), .gain = kTapGain}, kUnshaped, kUnshaped);
}

} // namespace Nimb::T7M
