/*
 * Loads the built VST2 library as a host does, plays it, and checks that it leaves memory once the
 * plug-in is gone. A second round takes up the chunk saved by the first.
 */
#include "tests/support/product/ShippedLibrary.h"

namespace {

using namespace Testing;

TEST_F(ShippedLibrary, PlaysItsInstalledContentAndUnloads) {
    std::string state;
    for (int round = 0; round < 2; ++round) {
        {
            Host::Plugin plugin(TARVO_LIBRARY);
            EXPECT_TRUE(isLibraryLoaded(TARVO_LIBRARY));
            EXPECT_EQ(plugin.text(effGetEffectName), "Test");
            // Parameter 0.25 halves the input, and the second round must reach the same 0.5 from
            // the chunk alone.
            if (state.empty())
                plugin.setParameter(0, 0.25f);
            else
                plugin.setChunk(state);
            plugin.idle();
            EXPECT_NEAR(plugin.process({constant(24000, 1.0f)})[0].back(), 0.5f, 1e-3f);
            state = plugin.chunk();
        }
        EXPECT_FALSE(isLibraryLoaded(TARVO_LIBRARY));
    }
}

TEST_F(ShippedLibrary, GivesNothingToAHostWithoutAVersion) {
    const Fendrel::DynamicLibrary library(TARVO_LIBRARY);
    for (const char* name : {"VSTPluginMain", "MAIN"}) {
        // Answers 0 to whatever it is asked, the host's version included.
        const auto host = [](AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float) -> std::intptr_t {
            return 0;
        };
        EXPECT_EQ(library.find<VstEntry>(name)(host), nullptr);
    }
}

} // namespace
