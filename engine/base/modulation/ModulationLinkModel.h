// The stored description of one modulation link. The GUI thread edits it while the audio thread reads its numbers; its
// texts belong to the GUI thread.
#pragma once

#include "engine/base/threads/Relaxed.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mvnjson {
class value;
}

namespace Fendrel {

/// How a link acts on its parameter. States hold these numbers; an unknown one has no effect.
enum class LinkPolarity : std::int32_t { Scaled, Bipolar, CenterScaled, ReverseScaled, Unipolar, ReverseUnipolar };

/// The curve that a link puts its source through. States hold these numbers; an unknown one is linear.
enum class LinkShaper : std::int32_t {
    Linear,
    Square,
    Cubic,
    InvSquare,
    InvCubic,
    SquareRoot,
    CubeRoot,
    Sine,
    DoubleSine,
    Quantize0025,
    Quantize0050,
    Quantize0075,
    Quantize2550,
    Quantize5075,
    Quantize75100,
};

struct ModulationLinkModel {
    static constexpr int kNumPolarities = static_cast<int>(LinkPolarity::ReverseUnipolar) + 1;
    static constexpr int kNumShapers = static_cast<int>(LinkShaper::Quantize75100) + 1;

    /// The index is clamped.
    static std::string_view getPolarityName(int index);
    static std::string_view getShaperName(int index);
    /// Unique in the process. Any thread.
    static std::uint64_t newId();

    /// The state leaves out `label`, `userData` and `id`.
    void getState(mvnjson::value& out) const;
    /// Anything but an object changes nothing.
    void setState(const mvnjson::value& state);

    Relaxed<bool> enabled = true;
    /// Whether scripts may remove the link.
    Relaxed<bool> removable = true;
    /// The link disables itself once it has been applied.
    Relaxed<bool> oneShot = false;
    Relaxed<float> amount = 1.0f;
    /// The range onto which the shaped source is mapped.
    Relaxed<float> min = 0.0f;
    Relaxed<float> max = 1.0f;
    Relaxed<LinkPolarity> polarity = LinkPolarity::Scaled;
    Relaxed<LinkShaper> shaper = LinkShaper::Linear;
    /// From linear (0) to fully shaped (1).
    Relaxed<float> shaperAmount = 1.0f;

    /// The uid of the source module, and which of its outputs.
    std::string label;
    Relaxed<int> output = 0;
    /// The uid of the target module, its instance number, and which of its parameters.
    std::string target;
    Relaxed<std::uint64_t> userData = 0;
    Relaxed<int> parameter = 0;

    /// Renewed whenever a run-time link is made from this model.
    Relaxed<std::uint64_t> id = newId();
    /// How many run-time links made from this model exist.
    Relaxed<int> numRunningLinks = 0;
};

} // namespace Fendrel
