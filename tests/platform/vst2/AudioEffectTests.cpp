/*
 * Drives the VST 2 record as a host would and checks that faults and bad values do not pass from
 * one side to the other. An effect whose overrides throw is built through the entry point and
 * called through the record's function pointers, and each call must still come back with an
 * answer. Further tests bound the accepted sample rates and the cutting of text. The host is a
 * callback with one fixed answer, and a shared count of live effects shows whether one was left
 * behind.
 */
#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/Entry.h"

#include <gmock/gmock.h>

#include <limits>

namespace {

int liveEffects = 0;

// Its overrides throw, except canDo, which reads through its pointer unchecked, so a null text
// must be answered before it gets there.
class ThrowingEffect : public AudioEffectX {
public:
    explicit ThrowingEffect(audioMasterCallback host) : AudioEffectX(host, 1, 2) { ++liveEffects; }
    ~ThrowingEffect() override { --liveEffects; }

    void open() override { fail(); }
    void close() override { fail(); }
    void processReplacing(float**, float**, std::int32_t) override { fail(); }
    void setParameter(std::int32_t index, float) override { fail(index); }
    float getParameter(std::int32_t index) override { fail(index); }
    void getParameterName(std::int32_t index, char*) override { fail(index); }
    bool canParameterBeAutomated(std::int32_t index) override { fail(index); }
    std::int32_t canDo(const char* text) override { return *text; }

private:
    // An index that reaches an override must be 0 or 1, so -1, 2 and 1 << 30 have to be stopped
    // earlier. Being noreturn lets the overrides with a result do without a return statement.
    [[noreturn]] static void fail(std::int32_t parameter = 0) {
        EXPECT_TRUE(parameter == 0 || parameter == 1) << parameter;
        throw std::runtime_error("fault");
    }
};

AudioEffect* create(audioMasterCallback host) {
    return new ThrowingEffect(host);
}

template <std::intptr_t Answer>
std::intptr_t hostAnswering(AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float) {
    return Answer;
}

TEST(PluginEntry, GivesNothingToAnUnknownHostOrAfterAFailure) {
    EXPECT_EQ(enterPlugin(nullptr, create), nullptr);
    EXPECT_EQ(enterPlugin(hostAnswering<0>, create), nullptr);
    EXPECT_EQ(enterPlugin(hostAnswering<2400>, [](audioMasterCallback) -> AudioEffect* { throw std::bad_alloc(); }),
              nullptr);
    EXPECT_EQ(liveEffects, 0);
}

TEST(AudioEffect, ShieldsTheHostAndThePluginFromEachOther) {
    AEffect* const effect = enterPlugin(hostAnswering<2400>, create);
    ASSERT_NE(effect, nullptr);
    for (const std::int32_t index : {-1, 0, 1, 2, 1 << 30}) {
        effect->setParameter(effect, index, 0.5f);
        EXPECT_EQ(effect->getParameter(effect, index), 0.0f);
        for (std::int32_t opcode = -1; opcode < 100; ++opcode) {
            alignas(VstEvents) char buffer[256] = {};
            // effClose destroys the effect, so it is kept for the end.
            if (opcode != effClose)
                for (void* ptr : {static_cast<void*>(buffer), static_cast<void*>(nullptr)})
                    effect->dispatcher(effect, opcode, index, 0, ptr, 0.0f);
        }
    }

    // Starting at one shows that the zeros are written although the override threw; the null
    // second channel must be passed over.
    float left[] = {1.0f, 1.0f};
    float* outputs[] = {left, nullptr};
    effect->processReplacing(effect, outputs, outputs, 2);
    EXPECT_THAT(left, testing::Each(0.0f));

    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(liveEffects, 0);
}

class RateEffect : public AudioEffectX {
public:
    explicit RateEffect(audioMasterCallback host) : AudioEffectX(host, 1, 1) {}
    void processReplacing(float**, float**, std::int32_t) override {}
};

/// Rates that no host sends, from the host's call or from its answer, leave the rate as it was.
TEST(AudioEffect, TakesOnlyRatesThatAHostCouldSend) {
    RateEffect effect(hostAnswering<2400>);
    AEffect* const record = effect.getAeffect();
    for (const float rate : {8000.0f, 768000.0f, 1536000.0f}) {
        record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, rate);
        EXPECT_EQ(effect.getSampleRate(), rate);
    }
    // At this size floats lie 0.125 apart, so 1536000.2f becomes 1536000.25, just above the limit.
    // Each wild rate must leave the 1536000 that the loop above set last.
    for (const float wild : {1536000.2f, 1.6e6f, 2.7e8f, 1e30f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 0.0f, -48000.0f}) {
        record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, wild);
        EXPECT_EQ(effect.getSampleRate(), 1536000.0f) << wild;
    }

    EXPECT_EQ(RateEffect(hostAnswering<96000>).updateSampleRate(), 96000.0f);
    EXPECT_EQ(RateEffect(hostAnswering<1536000>).updateSampleRate(), 1536000.0f);
    for (const float kept : {RateEffect(hostAnswering<1536001>).updateSampleRate(),
                             RateEffect(hostAnswering<std::intptr_t{1} << 40>).updateSampleRate(),
                             RateEffect(hostAnswering<-1>).updateSampleRate()})
        EXPECT_EQ(kept, 44100.0f);
}

TEST(VstText, IsCutBetweenCharacters) {
    char buffer[] = "xxxxxxx";
    // The euro sign takes three bytes and the size counts the terminator: 5 leaves four bytes,
    // enough for ab and part of the sign, so the sign is dropped; 6 leaves five and it fits.
    copyVstText(buffer, "ab€cd", 5);
    EXPECT_STREQ(buffer, "ab");
    copyVstText(buffer, "ab€cd", 6);
    EXPECT_STREQ(buffer, "ab€");
}

} // namespace
