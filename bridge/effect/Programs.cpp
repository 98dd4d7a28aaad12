/*
 * Selects, names and saves programs through the effect's dispatcher. The count and the current
 * index are asked anew each time, so no copy can go stale. Selecting another program loses edits,
 * so code that visits programs takes a snapshot first and restores it afterwards.
 */
#include "bridge/effect/Programs.h"

namespace Bridge {

// An index past the end takes the last program: with 8 programs, 12 selects 7. Nothing is sent for
// the current one, which so keeps its edits.
void Programs::select(int index) const {
    const int programCount = count();
    if (programCount > 0 && index != current())
        effect.dispatchToEffect(effSetProgram, 0, std::clamp(index, 0, programCount - 1));
}

HostedEffect::Text Programs::askName(int index) const {
    constexpr std::intptr_t kAnyCategory = -1;
    return effect.askText(effGetProgramNameIndexed, index, kAnyCategory);
}

juce::String Programs::getName(int index) const {
    if (index < 0)
        return {};
    if (index == current())
        return getCurrentProgramNameFromEffect();
    const HostedEffect::Text name = askName(std::min(index, count() - 1));
    return name.wasAnswered ? name.text.trim() : juce::String();
}

juce::String Programs::getCurrentProgramNameFromEffect() const {
    return effect.askText(effGetProgramName).text.trim();
}

void Programs::rename(int index, const juce::String& name) const {
    constexpr int kMaxCharacters = 24;
    if (index < 0 || index != current() || count() == 0 || name == getCurrentProgramNameFromEffect())
        return;
    // The limit counts characters, so the UTF-8 text may be longer than 24 bytes.
    std::string text = name.substring(0, kMaxCharacters).toStdString();
    effect.dispatchToEffect(effSetProgramName, 0, 0, text.data());
}

void Programs::refreshProgramNames() const {
    if (count() == 0 || askName(0).wasAnswered)
        return;
    const Snapshot before = takeSnapshot();
    for (int index = 0; index < count(); ++index) {
        select(index);
        getCurrentProgramNameFromEffect();
    }
    restore(before);
}

Programs::Snapshot Programs::takeSnapshot() const {
    Snapshot snapshot{current(), getCurrentProgramNameFromEffect(), {}};
    for (int index = 0; index < effect.read(&AEffect::numParams); ++index)
        snapshot.values.push_back(effect.getParameter(index));
    return snapshot;
}

// The order matters: selecting brings in the program's stored name and values, so the edited ones
// must be put back after it.
void Programs::restore(const Snapshot& snapshot) const {
    select(snapshot.index);
    rename(current(), snapshot.name);
    for (int index = 0; const float value : snapshot.values)
        effect.setParameter(index++, value);
}

} // namespace Bridge
