/*
 * Implements the racks that need more than a plain list: one runs effects in series over shared
 * buffers, the other merges the event queues of MIDI players into one stream. In the player stack,
 * `run` lets the players queue events, `findNextEvent` then hands them out by frame, and `advance`
 * moves the rest nearer for the next block, so the three belong together in that order. An event
 * passes through the filters of the players below its source before it goes out. `leftBehind`
 * carries note-offs from the moment a player is removed to the next call of `findNextEvent`.
 */
#include "engine/modules/racks/Stacks.h"

namespace Mvn {
namespace {

using Players = MvnMidiPlayersStack::View;

/// Whether a player takes part. One that has just come back from a bypass drops its stale events first.
bool isPlaying(MvnMidiPlayer& player) {
    player.deliverBypassChange();
    return !player.isBypassed();
}

/// The position of the first player whose next event is the earliest before `limit`, or -1.
int findEarliest(const Players& players, int limit) {
    int earliest = -1;
    for (int index = 0; index < players.size(); ++index) {
        // `limit` shrinks to the best frame so far, and the comparison is strict, so on a tie the
        // player higher in the stack wins. With next frames 64, 32 and 32 and a limit of 128,
        // `limit` becomes 64, then 32, and the third player no longer beats it: the result is 1.
        if (const std::optional<int> frame = players[index]->getNextEventFrame(); frame && *frame < limit) {
            limit = *frame;
            earliest = index;
        }
    }
    return earliest;
}

// Stops at the first player that refuses, so those below it do not see the event. Bypassed players
// are asked too, as there is no `isPlaying` test here. With `from` at the end of the list nobody
// is asked and the event passes.
bool passesDown(const Players& players, VstMidiEvent& event, int from) {
    for (int index = from; index < players.size(); ++index) {
        if (!players[index]->filterEvent(event))
            return false;
    }
    return true;
}

bool anyHasEvents(const Players& players, int from) {
    for (int index = from; index < players.size(); ++index) {
        // `isPlaying` has to come first: it drops stale events, which `hasEvents` would otherwise
        // still count.
        if (isPlaying(*players[index]) && players[index]->hasEvents())
            return true;
    }
    return false;
}

} // namespace

void EffectsStack::getState(mvnjson::value& out) {
    out = mvnjson::value(mvnjson::Kind::Object);
    MvnPluginRack::getState(out["a"]);
}

bool EffectsStack::setState(const mvnjson::value& state) {
    // An array is the list itself, without the object that `getState` puts around it.
    return MvnPluginRack::setState(state.isArray() ? state : state.get("a"));
}

// Input and output are the same buffers, so each effect works on what the one before it left
// there. A bypassed effect may still touch the buffers through `processWhenBypassed`, but that
// does not count towards the result.
bool EffectsStack::processInPlace(float** buffers, int offset, int count) {
    bool anyRan = false;
    for (MvnEffect* effect : read()) {
        if (!effect->isBypassed()) {
            effect->processBlock(buffers, buffers, offset, count);
            anyRan = true;
        } else if (effect->processesWhenBypassed()) {
            effect->processWhenBypassed(buffers, offset, count);
        }
    }
    return anyRan;
}

void MvnMidiPlayersStack::run(float** buffers, int offset, int count) {
    for (MvnMidiPlayer* player : read()) {
        if (isPlaying(*player))
            player->processBlockAdding(buffers, buffers, offset, count);
    }
}

bool MvnMidiPlayersStack::findNextEvent(VstMidiEvent& out, int& index, int limit) {
    // These note-offs go out before any queued event and without asking the players again, since
    // `beforeLeaving` has already passed them down. The last one stored is the first one out.
    if (!leftBehind.empty()) {
        out = leftBehind.back();
        leftBehind.pop_back();
        index = -1;
        return true;
    }

    const Players players = read();
    // Each round takes one event out of a queue, so a refused event cannot be found again and the
    // search moves on to the next earliest. When nothing is left before `limit`, `index` ends as
    // -1.
    while ((index = findEarliest(players, limit)) >= 0) {
        out = players[index]->takeNextEvent();
        if (passesDown(players, out, index + 1))
            return true;
    }
    return false;
}

bool MvnMidiPlayersStack::collectEvents(VstMidiEvent& event, int from, bool* pending) {
    const Players players = read();
    const bool passes = passesDown(players, event, from);
    // Asked after the filters have run, so that an event queued in answer to this one is counted.
    // It is filled in even when the event was dropped.
    if (pending)
        *pending = anyHasEvents(players, from);
    return passes;
}

bool MvnMidiPlayersStack::hasEvents() {
    return !leftBehind.empty() || anyHasEvents(read(), 0);
}

// Bypassed players are moved along too, so that their queues keep the same time base as the
// others.
void MvnMidiPlayersStack::advance(int frames) {
    for (MvnMidiPlayer* player : read())
        player->advance(frames);
}

// Must run while the player is still in the list, because `index + 1` is what names the players
// below it.
void MvnMidiPlayersStack::beforeLeaving(int index) {
    const Players players = read();
    MvnMidiPlayer& leaving = *players[index];
    // Comes before the loop, so that the note-offs it queues are drained along with those already
    // waiting. The loop has no frame limit and empties the queue, however far ahead an event lies.
    leaving.releaseDependentNotes();
    while (leaving.getNextEventFrame()) {
        if (VstMidiEvent noteOff = leaving.takeNextEvent(); passesDown(players, noteOff, index + 1))
            leftBehind.push_back(noteOff);
    }
}

} // namespace Mvn
