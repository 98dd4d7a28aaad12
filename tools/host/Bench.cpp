/*
 * Runs the input through one Player several times, keeps the shortest pass, and turns it into a
 * time per frame and a share of one core.
 */
#include "tools/host/Bench.h"

#include <chrono>

namespace Host {

Cost measureCost(Plugin& plugin, const Audio& input, const std::vector<Note>& notes) {
    using Clock = std::chrono::steady_clock;
    constexpr int kPasses = 7;

    Player player(plugin, input, notes);
    Clock::duration fastest = Clock::duration::max();
    for (int pass = 0; pass < kPasses; ++pass) {
        const Clock::time_point start = Clock::now();
        for (std::size_t done = 0; done < frameCount(input);)
            done += player.playBlock();
        fastest = std::min(fastest, Clock::now() - start);
    }

    const double secondsPerFrame =
        std::chrono::duration<double>(fastest).count() / static_cast<double>(frameCount(input));
    // At 48000 frames a second, 100 ns per frame gives a share of 0.0048, or 0.48 % of a core.
    return {.nanosecondsPerFrame = secondsPerFrame * 1e9,
            .shareOfCore = secondsPerFrame * plugin.settings().sampleRate};
}

} // namespace Host
