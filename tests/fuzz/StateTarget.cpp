// The state chunk as a host hands it to the plug-in, in plain text or compressed, over the example's content. The
// plug-in must take it without harm, go on making finite sound, keep its state when it refuses the chunk, and give a
// state that it reads back to itself.
#include "engine/base/json/Parser.h"
#include "engine/base/text/Compression.h"
#include "plugins/product/Tarvo.h"
#include "tests/fuzz/InputFile.h"
#include "tests/fuzz/Target.h"
#include "tools/host/Plugin.h"

#include <cmath>
#include <filesystem>

namespace {

constexpr int kBlockFrames = 64;

std::unique_ptr<Host::Plugin> plugin;

/// A chunk that is not a JSON object must be refused, plain or compressed. Shorter ones load the default program.
bool mustBeRefused(const std::string& chunk) {
    mvnjson::value state;
    return chunk.size() >= 3 && !Fendrel::looksCompressed(chunk) &&
           (!mvnjson::parse(state, chunk).empty() || !state.isObject());
}

void load(const std::string& chunk, bool refused = false) {
    const std::string before = refused ? plugin->chunk() : std::string();
    plugin->setChunk(chunk);
    if (refused)
        Fuzz::expect(plugin->chunk() == before, "a refused state changes nothing");
    const Host::Audio output = plugin->process(Host::Audio(2, std::vector<float>(kBlockFrames, 0.25f)));
    for (const std::vector<float>& channel : output)
        for (const float sample : channel)
            Fuzz::expect(std::isfinite(sample), "the output is finite");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path content = Fuzz::scratchFolder();
    std::filesystem::copy(TARVO_EXAMPLE, content / Mvn::Tarvo::kArchiveName, std::filesystem::copy_options::recursive);
    plugin = std::make_unique<Host::Plugin>(
        [&](audioMasterCallback host) { return Mvn::Tarvo::create(host, content.string())->getAeffect(); });
    std::atexit([] { plugin.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string chunk(reinterpret_cast<const char*>(data), size);
    const bool refused = mustBeRefused(chunk);
    load(chunk, refused);
    if (!Fendrel::looksCompressed(chunk))
        if (const std::optional<std::string> compressed = Fendrel::deflateZlib(chunk))
            load(*compressed, refused);

    const std::string saved = plugin->chunk();
    load(saved);
    Fuzz::expect(plugin->chunk() == saved, "a saved state reads back to itself");
    return 0;
}
