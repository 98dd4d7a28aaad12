/*
 * Cuts the impulse into up to three parts and gives the later ones their delay by when their
 * output is played. The first tail's output is gathered in short blocks during one period and
 * played in the next. The long tail's job gets a period's input when that period ends, has the
 * next period to run, and is played in the one after. Buffers change hands by swapping, so the end
 * of a period allocates nothing.
 */
#include "dsp/convolution/TwoStageConvolver.h"

#include "dsp/maths/Denormals.h"

#include <algorithm>

namespace mvnconv {

template <typename Head>
void TwoStageConvolver<Head>::Tail::init(std::size_t blockSize, std::size_t period, std::span<const float> impulse) {
    // A part that is near-silent throughout leaves the convolver empty, and its output is then
    // silence; `isPresent` goes by the buffers, not by this result.
    convolver.init(blockSize, impulse.data(), impulse.size());
    upcoming.resize(period);
    playing.resize(period);
}

template <typename Head>
void TwoStageConvolver<Head>::Tail::clear() {
    convolver.reset(true);
    std::ranges::fill(upcoming, 0.0f);
    std::ranges::fill(playing, 0.0f);
}

template <typename Head>
void TwoStageConvolver<Head>::Tail::addTo(float* output, std::size_t position, std::size_t count) const {
    if (isPresent()) {
        std::transform(output, output + count, playing.data() + position, output, std::plus());
    }
}

template <typename Head>
bool TwoStageConvolver<Head>::init(std::size_t headBlockSize, std::size_t tailBlockSize, const float* ir,
                                   std::size_t irLen) {
    reset(false);
    const std::span<const float> impulse = trimImpulse(ir, irLen);
    if (headBlockSize == 0 || tailBlockSize == 0 || impulse.empty()) {
        return false;
    }

    shortBlockSize = roundBlockSize(std::min(headBlockSize, tailBlockSize));
    // A period that the impulse does not outlast leaves no tail, whatever its length, so a wild one is never rounded.
    const std::size_t period = roundBlockSize(std::min(std::max(headBlockSize, tailBlockSize), impulse.size()));

    head.init(shortBlockSize, impulse.data(), std::min(period, impulse.size()));
    // With sizes 64 and 1024 and 5000 samples, the head takes 0 to 1023, the first tail 1024 to
    // 2047 and the long tail the remaining 2952. Whenever there is a tail, the period is a
    // multiple of the short block.
    if (impulse.size() > period) {
        periodInput.resize(period);
        firstTail.init(shortBlockSize, period, impulse.subspan(period, std::min(period, impulse.size() - period)));
    }
    if (impulse.size() > 2 * period) {
        prepareTailJobs();
        jobInput.resize(period);
        longTail.init(period, period, impulse.subspan(2 * period));
    }
    return true;
}

template <typename Head>
void TwoStageConvolver<Head>::process(const float* input, float* output, std::size_t len) {
    // Without a tail the head holds the whole impulse. Returning here also keeps a
    // `shortBlockSize` that is still 0 out of the modulo below.
    if (!firstTail.isPresent()) {
        head.process(input, output, len);
        return;
    }
    for (std::size_t done = 0; done < len;) {
        const std::size_t count = std::min(shortBlockSize - periodFill % shortBlockSize, len - done);
        std::copy_n(input + done, count, periodInput.data() + periodFill);
        head.process(input + done, output + done, count);
        firstTail.addTo(output + done, periodFill, count);
        longTail.addTo(output + done, periodFill, count);
        periodFill += count;
        done += count;

        // Must come before `finishPeriod`, which swaps `upcoming` away and sets `periodFill` to 0.
        if (periodFill % shortBlockSize == 0) {
            finishShortBlock();
        }
        if (periodFill == periodInput.size()) {
            finishPeriod();
        }
    }
}

template <typename Head>
void TwoStageConvolver<Head>::finishShortBlock() {
    const std::size_t start = periodFill - shortBlockSize;
    firstTail.convolver.process(periodInput.data() + start, firstTail.upcoming.data() + start, shortBlockSize);
}

template <typename Head>
void TwoStageConvolver<Head>::finishPeriod() {
    periodFill = 0;
    firstTail.playing.swap(firstTail.upcoming);
    if (longTail.isPresent()) {
        // The job writes `upcoming` and reads `jobInput`, so neither may be swapped before it has
        // ended.
        waitTailJob();
        longTail.playing.swap(longTail.upcoming);
        jobInput.swap(periodInput);
        startTailJob();
    }
}

template <typename Head>
void TwoStageConvolver<Head>::runTailJob() {
    // A worker thread does not inherit the audio thread's floating-point mode.
    const Fendrel::Dsp::ScopedFlushToZero flushToZero;
    longTail.convolver.process(jobInput.data(), longTail.upcoming.data(), jobInput.size());
}

template <typename Head>
void TwoStageConvolver<Head>::reset(bool clearOnly) {
    // Comes first, because a running job still uses the long tail and `jobInput`.
    waitTailJob();
    head.reset(clearOnly);
    periodFill = 0;
    if (clearOnly) {
        firstTail.clear();
        longTail.clear();
    } else {
        firstTail = {};
        longTail = {};
        periodInput = std::vector<float>();
        jobInput = std::vector<float>();
    }
}

template class TwoStageConvolver<DirectConvolver>;
template class TwoStageConvolver<UniformConvolver>;

} // namespace mvnconv
