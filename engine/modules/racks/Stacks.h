#pragma once

// The racks of the five kinds of module, as the instrument, the layers and the containers keep them. Threads are as for
// `InternalPluginRack`.

#include "engine/modules/core/MvnEffect.h"
#include "engine/modules/kinds/MvnMidiPlayer.h"
#include "engine/modules/kinds/MvnModulator.h"
#include "engine/modules/kinds/MvnOsc.h"
#include "engine/modules/kinds/MvnUtility.h"
#include "engine/modules/racks/MvnPluginRack.h"

namespace Mvn {

using ModulatorsStack = MvnPluginRack<MvnModulator>;
using MvnUtilitiesStack = MvnPluginRack<MvnUtility>;
using OscsStack = MvnPluginRack<MvnOsc>;

/// Stores its list as the member "a" of an object, and reads a bare list too.
class EffectsStack : public MvnPluginRack<MvnEffect> {
public:
    using MvnPluginRack::MvnPluginRack;

    void getState(mvnjson::value& out) override;
    bool setState(const mvnjson::value& state) override;
    using Serializable::setState;

    /// Runs the effects in series. True when one of them is not bypassed. Audio thread.
    bool processInPlace(float** buffers, int offset, int count);
};

/// Events flow down the stack: what a player schedules is offered only to those after it. Bypassed players only end
/// their notes. Beyond what every rack does, it belongs to the audio thread.
class MvnMidiPlayersStack : public MvnPluginRack<MvnMidiPlayer> {
public:
    using MvnPluginRack::MvnPluginRack;

    /// One whole block of the owner: runs the players, and calls `render(offset, count)` for the stretches between
    /// their events and `deliver(event)` for each event. No stretch is empty.
    template <typename Render, typename Deliver>
    void playBlock(float** buffers, int offset, int count, Render render, Deliver deliver) {
        // Without players, and without notes of one that has left, the block is one stretch.
        if (hasNothingToPlay())
            return render(offset, count);
        run(buffers, offset, count);
        VstMidiEvent event{};
        int position = 0;
        for (int player = 0; findNextEvent(event, player, count);) {
            if (event.deltaFrames > position) {
                render(offset + position, event.deltaFrames - position);
                position = event.deltaFrames;
            }
            deliver(event);
        }
        if (position < count)
            render(offset + position, count - position);
        advance(count);
    }

    /// No player, and no note of one that has left: a block is then one stretch, and the schedulers have nothing to
    /// advance. False also for a moment around an edit that empties the rack, when the walk finds the same.
    bool hasNothingToPlay() const { return leftBehind.empty() && surelyEmpty(); }

    /// Lets the players schedule their events for a block.
    void run(float** buffers, int offset, int count);

    /// Takes the earliest event before frame `limit` that the later players let through; those that they refuse are
    /// used up. `index` becomes the position of the player that it came from, or -1 when there is no such player.
    bool findNextEvent(VstMidiEvent& out, int& index, int limit);

    /// Offers an event to the players from position `from` on, which may change it. False when one drops it.
    /// `pending` learns whether any of them has events queued afterwards.
    bool collectEvents(VstMidiEvent& event, int from = 0, bool* pending = nullptr);

    /// Whether a player that takes part has events queued, or one that has left has notes to end.
    bool hasEvents();

    /// Brings the queued events `frames` nearer.
    void advance(int frames);

private:
    /// Ends the notes that only this player could have ended. The caller holds the edit lock until the player is out.
    void beforeLeaving(int index) override;

    /// The note-offs of players that have left, which the players after them have let through.
    std::vector<VstMidiEvent> leftBehind;
};

} // namespace Mvn
