/*
 * Finds the VST arrangement for a JUCE layout and the layout for an arrangement. One table of
 * speaker names serves both directions: `layoutOf` reads it by type number, and `typeOf` tries
 * each type through `layoutOf` until one equals the layout. A layout that matches none is marked
 * as user defined; its speakers are listed either way.
 */
#include "bridge/effect/SpeakerArrangement.h"

namespace Bridge {
namespace {

using Layout = juce::AudioChannelSet;

/// The speakers of each type from `kSpeakerArrMono` on, in JUCE's abbreviations.
constexpr std::array kSpeakersOfType{
    "C",
    "L R",
    "Ls Rs",
    "Lc Rc",
    "Lss Rss",
    "C Lfe",
    "L R C",
    "L R Cs",
    "L R C Lfe",
    "L R Lfe Cs",
    "L R C Cs",
    "L R Ls Rs",
    "L R C Lfe Cs",
    "L R Lfe Ls Rs",
    "L R C Ls Rs",
    "L R C Lfe Ls Rs",
    "L R C Ls Rs Cs",
    "L R Ls Rs Lss Rss",
    "L R C Lfe Ls Rs Cs",
    "L R Lfe Ls Rs Lss Rss",
    "L R C Ls Rs Lc Rc",
    "L R C Lss Rss Lrs Rrs",
    "L R C Lfe Ls Rs Lc Rc",
    "L R C Lfe Lss Rss Lrs Rrs",
    "L R C Ls Rs Lc Rc Cs",
    "L R C Ls Rs Cs Lss Rss",
    "L R C Lfe Ls Rs Lc Rc Cs",
    "L R C Lfe Ls Rs Cs Lss Rss",
    "L R C Lfe Ls Rs Tfl Tfc Tfr Trl Trr Lfe2",
};
// The type number is the index into the table, so each row must stay at its place.
static_assert(kSpeakersOfType.size() == kSpeakerArr102 + 1);

std::int32_t typeOf(const Layout& layout) {
    for (std::int32_t type = kSpeakerArrEmpty; type <= kSpeakerArr102; ++type)
        if (layoutOf(type, 0) == layout)
            return type;
    return kSpeakerArrUserDefined;
}

std::int32_t speakerOf(Layout::ChannelType role) {
    // The two lists run alike over this range.
    static_assert(int{Layout::left} == kSpeakerL && int{Layout::LFE2} == kSpeakerLfe2);
    if (role >= Layout::left && role <= Layout::LFE2)
        return role;
    // The rear pair lies outside the shared range and is reported as Ls and Rs.
    if (role == Layout::leftSurroundRear)
        return kSpeakerLs;
    return role == Layout::rightSurroundRear ? kSpeakerRs : kSpeakerUndefined;
}

} // namespace

// One record holds eight speakers, so 10.2 with its 12 takes 1 + 12 / 8 = 2 records.
SpeakerArrangement::SpeakerArrangement(const Layout& layout)
    : storage(1 + static_cast<std::size_t>(layout.size()) / std::extent_v<decltype(VstSpeakerArrangement::speakers)>) {
    VstSpeakerArrangement& record = storage.front();
    record.type = typeOf(layout);
    record.numChannels = layout.size();

    // A byte pointer, since the speakers run past the first record's array into the next element.
    auto* place = reinterpret_cast<std::byte*>(storage.data()) + offsetof(VstSpeakerArrangement, speakers);
    for (const Layout::ChannelType role : layout.getChannelTypes()) {
        const VstSpeakerProperties speaker{.type = record.type == kSpeakerArrMono ? kSpeakerM : speakerOf(role)};
        std::memcpy(place, &speaker, sizeof speaker);
        place += sizeof speaker;
    }
}

Layout layoutOf(std::int32_t arrangementType, int channelCount) {
    if (arrangementType == kSpeakerArrEmpty)
        return {};
    // This check also keeps the table index below in range.
    if (arrangementType < kSpeakerArrMono || arrangementType > kSpeakerArr102)
        return Layout::discreteChannels(std::max(channelCount, 0));
    return Layout::fromAbbreviatedString(kSpeakersOfType[static_cast<std::size_t>(arrangementType)]);
}

} // namespace Bridge
