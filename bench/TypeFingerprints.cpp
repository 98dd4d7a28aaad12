// Plays every module type for two seconds of noise and two of silence, at its defaults and with its own parameters
// moved by an LFO, and writes what comes out. Two builds that print the same fingerprints sound alike to the bit; the
// files in the folder show how far apart they are where they differ.
//
// usage: type_fingerprints FOLDER [TYPE...]
#include "bench/TypeSetups.h"
#include "effects-library/blocks/generators/Random.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

using namespace Testing;

constexpr int kSeconds = 2;

/// FNV-1a over the bits of the samples.
std::uint64_t fingerprint(const StereoSignal& signal) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const Signal* channel : {&signal.left, &signal.right}) {
        for (const float sample : *channel) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &sample, sizeof bits);
            for (int byte = 0; byte < 4; ++byte) {
                hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211ull;
            }
        }
    }
    return hash;
}

StereoSignal play(const std::string& typeId, bool modulated) {
    Nimb::T7M::kvRandom::threadState() = 12345; // The library's noise, the same on every run.
    ModuleRig rig(Mvn::registerModuleTypes, typeId, {}, HostSetup{.blockFrames = Bench::kBlockFrames});
    if (modulated)
        Bench::modulateOwnParameters(rig);
    rig.noteOn();
    const auto frames = static_cast<std::size_t>(kSeconds * rig.sampleRate());
    StereoSignal output =
        rig.process(noise(frames, Bench::kInputAmplitude, 1), noise(frames, Bench::kInputAmplitude, 2));
    const StereoSignal tail = rig.processSilence(frames);
    output.left.insert(output.left.end(), tail.left.begin(), tail.left.end());
    output.right.insert(output.right.end(), tail.right.begin(), tail.right.end());
    return output;
}

void write(const std::filesystem::path& file, const StereoSignal& signal) {
    std::ofstream out(file, std::ios::binary);
    for (const Signal* channel : {&signal.left, &signal.right})
        out.write(reinterpret_cast<const char*>(channel->data()),
                  static_cast<std::streamsize>(channel->size() * sizeof(float)));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: type_fingerprints FOLDER [TYPE...]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    std::vector<std::string> typeIds(argv + 2, argv + argc);
    if (typeIds.empty())
        typeIds = Bench::registeredTypeIds();

    for (const std::string& typeId : typeIds) {
        std::cout << typeId;
        for (const bool modulated : {false, true}) {
            const StereoSignal output = play(typeId, modulated);
            write(folder / (typeId + (modulated ? ".modulated.f32" : ".f32")), output);
            std::cout << ' ' << std::hex << fingerprint(output) << std::dec;
        }
        std::cout << '\n';
    }
    return 0;
}
