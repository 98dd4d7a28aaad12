#pragma once

// A feed-forward compressor, downwards or upwards, with a soft knee and automatic make-up gain.

#include "engine/effects/dynamics/CompressorBase.h"

namespace Mvn {

class CompressorEffect final : public CompressorBase {
public:
    explicit CompressorEffect(const ModuleContext& context) : CompressorBase(context) {}

private:
    class Voice;

    std::unique_ptr<Fendrel::IVoiceManager> createVoiceManager() override;
};

} // namespace Mvn
