// What a host pays for the whole product, engine and module together, through the shipped VST 2.4 library: 48 kHz,
// stereo, blocks of 32, 64 and 512 frames of the development host's generated loop. The product plays with no module,
// with each type alone at its defaults, and as the shipped example; beside it run a bare two-channel copy and the
// third-party plug-ins of the same jobs that are installed. Each row gives nanoseconds per frame; run with repetitions
// and random interleaving, and compare medians.
#include "engine/modules/registry/PluginFactory.h"
#include "platform/os/Paths.h"
#include "plugins/product/ModuleTypes.h"
#include "tests/support/product/Libraries.h"
#include "tests/support/product/TestProduct.h"
#include "tools/host/DemoLoop.h"
#include "tools/host/Render.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using Mvn::ModuleKind;

constexpr int kBlockSizes[] = {32, 64, 512};
constexpr double kLoopSeconds = 2.0;

/// Third-party plug-ins that do the jobs of our types, where Debian has put them.
constexpr const char* kThirdParty[] = {
    "/usr/lib/vst/ZamDelay-vst.so",
    "/usr/lib/vst/3BandEQ-vst.so",
    "/usr/lib/vst/ZamCompX2-vst.so",
    "/usr/lib/vst/ZamGateX2-vst.so",
    "/usr/lib/vst/ZamEQ2-vst.so",
    "/usr/lib/vst/MVerb-vst.so",
    "/usr/lib/lxvst/DragonflyRoomReverb-vst.so",
    "/usr/lib/lxvst/DragonflyHallReverb-vst.so",
    "/usr/lib/vst/lsp-plugins/compressor-stereo.so",
    "/usr/lib/vst/lsp-plugins/gate-stereo.so",
    "/usr/lib/vst/lsp-plugins/limiter-stereo.so",
    "/usr/lib/vst/lsp-plugins/crossover-stereo.so",
    "/usr/lib/vst/lsp-plugins/graph-equalizer-x16-stereo.so",
};

/// The least a stereo effect can do: copy its inputs.
std::intptr_t copyDispatcher(AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float) {
    return 0;
}

void copyProcess(AEffect*, float** inputs, float** outputs, std::int32_t frames) {
    for (int channel = 0; channel < 2; ++channel)
        if (inputs[channel] != outputs[channel])
            std::memcpy(outputs[channel], inputs[channel], static_cast<std::size_t>(frames) * sizeof(float));
}

AEffect* makeCopy(audioMasterCallback) {
    static AEffect copy{.dispatcher = copyDispatcher,
                        .numInputs = 2,
                        .numOutputs = 2,
                        .flags = effFlagsCanReplacing,
                        .processReplacing = copyProcess};
    return &copy;
}

/// One content folder of the product's, which its library finds through the content root.
class InstalledContent {
public:
    /// The example as it ships, or, without one, the tests' stereo effect with `preset` as its initial preset.
    InstalledContent(const std::string& examplePath, const std::string& preset) {
        const fs::path installed = contentFolder();
        create_directories(installed);
        if (!examplePath.empty()) {
            copy(Fendrel::toPath(examplePath), installed / Mvn::Tarvo::kArchiveName, fs::copy_options::recursive);
            return;
        }
        Testing::TestContent content;
        content.write("parameters.json", "[]");
        content.write("presets/Init.mvnp", preset);
        Testing::writeFolder(archives, Mvn::Tarvo::kArchiveName, content.getFiles());
        copy(fs::path(archives.path(Mvn::Tarvo::kArchiveName)), installed / Mvn::Tarvo::kArchiveName,
             fs::copy_options::recursive);
    }

    std::unique_ptr<Host::Plugin> open(int blockSize) const {
        Testing::moveContentRoot(root.path());
        return std::make_unique<Host::Plugin>(TARVO_LIBRARY, Host::Settings{.blockSize = blockSize});
    }

private:
    fs::path contentFolder() const {
        Testing::moveContentRoot(root.path());
        return Fendrel::toPath(Mvn::builtInContentFolder());
    }

    Testing::TemporaryFolder root;
    Testing::TemporaryFolder archives;
};

/// A plug-in and the loop it plays, made when first measured and kept for the repetitions.
struct Subject {
    std::function<std::unique_ptr<Host::Plugin>(int blockSize)> open;
    std::unique_ptr<InstalledContent> content{};
    std::map<int, std::unique_ptr<Host::Plugin>> plugins{};
};

const Host::Audio& demoLoop() {
    static const Host::Audio loop = Host::makeDemoLoop(static_cast<std::size_t>(kLoopSeconds * 48000), 48000, 120.0);
    return loop;
}

/// Only the plug-ins measured last stay open, so that a run over every type fits in memory.
class OpenPlugins {
public:
    Host::Plugin& get(Subject& subject, int blockSize) {
        std::unique_ptr<Host::Plugin>& plugin = subject.plugins[blockSize];
        if (!plugin) {
            plugin = subject.open(blockSize);
            order.emplace_back(&subject, blockSize);
            if (order.size() > kKept) {
                const auto [oldest, oldestSize] = order.front();
                oldest->plugins.erase(oldestSize);
                order.pop_front();
            }
        }
        return *plugin;
    }

    /// Before the libraries' own statics go.
    void closeAll() {
        for (const auto& [subject, blockSize] : order)
            subject->plugins.erase(blockSize);
        order.clear();
    }

private:
    static constexpr std::size_t kKept = 12;
    std::deque<std::pair<Subject*, int>> order;
};

OpenPlugins openPlugins;

void measure(benchmark::State& state, Subject& subject, int blockSize) {
    Host::Plugin* plugin = nullptr;
    try {
        plugin = &openPlugins.get(subject, blockSize);
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
    Host::Player player(*plugin, demoLoop(), {});
    std::size_t frames = 0;
    for ([[maybe_unused]] auto step : state)
        frames += player.playBlock();
    plugin->idle();
    state.counters["nsPerFrame"] = benchmark::Counter(static_cast<double>(frames) * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const std::map<ModuleKind, std::string> kRacks = {{ModuleKind::Effect, "fxs"},
                                                  {ModuleKind::Modulator, "mods"},
                                                  {ModuleKind::MidiPlayer, "midiPlayers"},
                                                  {ModuleKind::Utility, "utilities"}};

/// Subjects live until the benchmarks have run, since the benchmarks refer to them.
std::vector<std::unique_ptr<Subject>> subjects;

Subject& keep(std::unique_ptr<Subject> subject) {
    return *subjects.emplace_back(std::move(subject));
}

Subject& productSubject(const std::string& examplePath, const std::string& preset) {
    auto subject = std::make_unique<Subject>();
    subject->content = std::make_unique<InstalledContent>(examplePath, preset);
    subject->open = [content = subject->content.get()](int blockSize) { return content->open(blockSize); };
    return keep(std::move(subject));
}

void add(const std::string& name, Subject& subject) {
    for (const int blockSize : kBlockSizes)
        benchmark::RegisterBenchmark(
            (name + "/" + std::to_string(blockSize)).c_str(),
            [&subject, blockSize](benchmark::State& state) { measure(state, subject, blockSize); });
}

void registerAll() {
    add("copy", keep(std::make_unique<Subject>(Subject{.open = [](int blockSize) {
            return std::make_unique<Host::Plugin>(makeCopy, Host::Settings{.blockSize = blockSize});
        }})));
    add("empty", productSubject({}, Testing::TestContent::state("{}")));

    Mvn::PluginFactory factory;
    Mvn::registerModuleTypes(factory);
    for (const Mvn::MvnPluginInfo* type : factory.getTypes()) {
        const auto rack = kRacks.find(type->kind);
        if (rack == kRacks.end())
            continue;
        const std::string typeId(type->typeId);
        add(typeId,
            productSubject({}, Testing::TestContent::state(R"({")" + rack->second + R"(": [{"uid": "it", "path": ")" +
                                                           typeId + R"("}]})")));
    }
    add("example", productSubject(TARVO_EXAMPLE, {}));

    for (const char* library : kThirdParty) {
        if (!fs::exists(library))
            continue;
        std::string name = fs::path(library).stem().string();
        if (name.ends_with("-vst"))
            name.resize(name.size() - 4);
        add(name, keep(std::make_unique<Subject>(Subject{.open = [library](int blockSize) {
                return std::make_unique<Host::Plugin>(library, Host::Settings{.blockSize = blockSize});
            }})));
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    openPlugins.closeAll();
    subjects.clear();
    return 0;
}
