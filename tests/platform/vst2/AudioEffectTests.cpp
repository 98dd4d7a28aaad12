#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/Entry.h"

#include <gmock/gmock.h>

namespace {

int liveEffects = 0;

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
            if (opcode != effClose)
                for (void* ptr : {static_cast<void*>(buffer), static_cast<void*>(nullptr)})
                    effect->dispatcher(effect, opcode, index, 0, ptr, 0.0f);
        }
    }

    float left[] = {1.0f, 1.0f};
    float* outputs[] = {left, nullptr};
    effect->processReplacing(effect, outputs, outputs, 2);
    EXPECT_THAT(left, testing::Each(0.0f));

    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(liveEffects, 0);
}

TEST(VstText, IsCutBetweenCharacters) {
    char buffer[] = "xxxxxxx";
    copyVstText(buffer, "ab€cd", 5);
    EXPECT_STREQ(buffer, "ab");
    copyVstText(buffer, "ab€cd", 6);
    EXPECT_STREQ(buffer, "ab€");
}

} // namespace
