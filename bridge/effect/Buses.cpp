/*
 * Builds the bus list by combining two sources: the speaker arrangement of each direction and the
 * properties of the single pins. `queryBusIO` asks for the arrangements, may offer plain channels,
 * asks again, and then walks the pins of each direction. Pins that describe their speakers take
 * precedence over the arrangement, which otherwise makes one bus of the whole direction.
 */
#include "bridge/effect/Buses.h"

#include "bridge/effect/SpeakerArrangement.h"

namespace Bridge {
namespace {

using Layout = juce::AudioChannelSet;

constexpr std::array kDirections{Direction::kInput, Direction::kOutput};

int pinCount(const HostedEffect& effect, Direction direction) {
    // A negative count is taken as zero, so that the loops and channel sets built on it hold.
    return std::max(effect.read(direction == Direction::kInput ? &AEffect::numInputs : &AEffect::numOutputs), 0);
}

struct Arrangements {
    std::optional<Layout> input;
    std::optional<Layout> output;
};

Arrangements askArrangements(const HostedEffect& effect) {
    VstSpeakerArrangement* input = nullptr;
    VstSpeakerArrangement* output = nullptr;
    // The effect writes the addresses of its own records into the two pointers. An effect without
    // inputs is not asked, so both its arrangements stay empty.
    if (pinCount(effect, Direction::kInput) == 0 ||
        effect.dispatchToEffect(effGetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&input), &output) == 0)
        return {};

    const auto read = [](const VstSpeakerArrangement* record) {
        // An effect may answer and still leave a pointer null, hence the check for each record.
        return record != nullptr ? std::optional(layoutOf(record->type, record->numChannels)) : std::nullopt;
    };
    return {read(input), read(output)};
}

bool pinsDescribeSpeakers(const HostedEffect& effect) {
    for (const Direction direction : kDirections) {
        for (int index = 0; index < pinCount(effect, direction);) {
            const std::optional<Pin> pin = askPin(effect, direction, index);
            // Ends at the first pin that settles the matter: true if it names an arrangement,
            // false if the effect does not answer.
            if (!pin || pin->arrangementType)
                return pin.has_value();
            // A stereo pin covers its neighbour too: with four stereo inputs, only pins 0 and 2
            // are asked.
            index += pin->isStereo ? 2 : 1;
        }
    }
    return false;
}

/// Empty for a pin that starts no bus.
Layout layoutOfPin(const Pin& pin, int pinsLeft, bool hasArrangement) {
    if (pin.arrangementType)
        return layoutOf(*pin.arrangementType, 0);
    // The empty layout stops `addBuses`. If that happens at pin 0, the direction becomes one bus
    // with the arrangement.
    if (hasArrangement)
        return {};
    // A stereo pin with no partner left becomes mono, so three pins that all claim stereo give a
    // stereo bus and a mono one.
    return pin.isStereo && pinsLeft > 1 ? Layout::stereo() : Layout::mono();
}

void addBuses(std::vector<Bus>& buses, const HostedEffect& effect, Direction direction,
              const std::optional<Layout>& arrangement) {
    const int count = pinCount(effect, direction);
    int index = 0;
    while (index < count) {
        const std::optional<Pin> pin = askPin(effect, direction, index);
        const Layout layout = pin ? layoutOfPin(*pin, count - index, arrangement.has_value()) : Layout();
        // A disabled layout has size 0 and would leave `index` where it is for ever.
        if (!pin || layout.isDisabled())
            break;
        buses.push_back({direction, pin->label, layout});
        index += layout.size();
    }
    // The single bus below is for a direction that has channels but whose first pin started no
    // bus.
    if (index > 0 || count == 0)
        return;

    const std::optional<Pin> first = askPin(effect, direction, 0);
    const juce::String fallbackName = direction == Direction::kInput ? "Input" : "Output";
    buses.push_back(
        {direction, first ? first->label : fallbackName, arrangement.value_or(Layout::discreteChannels(count))});
}

} // namespace

std::optional<Pin> askPin(const HostedEffect& effect, Direction direction, int index) {
    VstPinProperties properties;
    const EffectOpcode opcode = direction == Direction::kInput ? effGetInputProperties : effGetOutputProperties;
    if (effect.dispatchToEffect(opcode, index, 0, &properties) == 0)
        return std::nullopt;

    // `readText` gets the size of the field, so a label that fills it without a terminator is not
    // read beyond its end.
    Pin pin{readText({properties.label, sizeof properties.label}), (properties.flags & kVstPinIsStereo) != 0, {}};
    if ((properties.flags & kVstPinUseSpeaker) != 0)
        pin.arrangementType = properties.arrangementType;
    return pin;
}

void sendSpeakerArrangements(const HostedEffect& effect, const Layout& input, const Layout& output) {
    // These locals own the records that the effect is pointed to, so they must live until the call
    // returns.
    SpeakerArrangement inputs(input);
    SpeakerArrangement outputs(output);
    effect.dispatchToEffect(effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(inputs.get()), outputs.get());
}

std::vector<Bus> queryBusIO(const HostedEffect& effect) {
    const int inputCount = pinCount(effect, Direction::kInput);
    const int outputCount = pinCount(effect, Direction::kOutput);
    if (inputCount == 0 && outputCount == 0)
        return {};

    // An effect that has nothing to say about speakers is offered plain channels, and then asked again.
    const Arrangements initial = askArrangements(effect);
    // The offer also goes to an effect that reported both arrangements. It is left out only when
    // one is missing and the pins describe speakers.
    if ((initial.input && initial.output) || !pinsDescribeSpeakers(effect))
        sendSpeakerArrangements(effect, Layout::discreteChannels(inputCount), Layout::discreteChannels(outputCount));
    const Arrangements settled = askArrangements(effect);

    std::vector<Bus> buses;
    addBuses(buses, effect, Direction::kInput, settled.input);
    addBuses(buses, effect, Direction::kOutput, settled.output);
    return buses;
}

} // namespace Bridge
