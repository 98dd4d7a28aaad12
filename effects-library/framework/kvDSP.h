// The contract between a host and an object of the library: parameters, processing, commands and queries.
// The owner calls it from one thread at a time. Only the parameter queries (the const members) may run on another
// thread meanwhile.
#pragma once

#include "effects-library/framework/Codes.h"
#include "effects-library/framework/HostInfo.h"
#include "effects-library/framework/ParameterType.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace Nimb::T7M {

class kvDSP;

/// One row of an effect's parameter table. Presets store values by position, so rows never move.
struct kvParameterDescriptor {
    /// Stable, without blanks, and unique within the effect.
    const char* id = nullptr;
    /// The display name. A table leaves it out where it equals the id.
    const char* name = nullptr;
    const kvParameterType* type = nullptr;
    float defaultValue = 0.0f;
    const char* description = nullptr;
    int controlHint = 0;
    /// The type follows another parameter, as a time that is free or synced does.
    bool dynamicType = false;
    /// The row's position. `getParameterInfo` fills it in.
    int index = 0;
};

/// Whom an object talks upward to: its host, or the effect that embeds it.
class kvDSP_Parent {
public:
    virtual ~kvDSP_Parent() = default;

    /// Answers whether the code was understood.
    virtual bool handleCommand(int /*code*/, const void* /*data*/, int /*size*/) { return false; }
    virtual kvData getData(int /*code*/) { return {}; }
    virtual void childParameterChanged(kvDSP* /*child*/, int /*index*/, float /*value*/) {}
    virtual void childEvent(kvDSP* /*child*/, int /*code*/) {}
};

/// An optional observer of one object.
class kvDSPListener {
public:
    enum class Event { released = 0, valueChanged = 1, typeChanged = 3 };

    virtual ~kvDSPListener() = default;
    virtual void parameterEvent(kvDSP& dsp, Event event, int index, float value) = 0;
    virtual void idle() {}
    virtual void dspDeleted() {}
};

class kvDSP : public kvDSP_Parent {
public:
    /// Either may be null. Without a host record the object sees one with the default values.
    kvDSP(kvDSP_Parent* parent, const T7HostInfo* host);
    ~kvDSP() override;
    kvDSP(const kvDSP&) = delete;
    kvDSP& operator=(const kvDSP&) = delete;

    /// Tells the listener, then deletes the object.
    void release();
    void setListener(kvDSPListener* newListener) { listener = newListener; }

    /// Gets ready to run from silence. `newHost` must outlive the object; null keeps the present record.
    virtual bool init(const T7HostInfo* newHost);
    virtual void reset(bool /*reinitialise*/) {}
    virtual void hostChanged(int /*flags*/, double /*value*/) {}
    /// Renders `frames` frames, starting at `offset` in every channel. Inputs and outputs may be the same buffers.
    virtual void process(const float* const* inputs, float* const* outputs, int frames, int* flags, int offset);
    /// Housekeeping between blocks. It may never come, so no sound depends on it.
    virtual void idle();

    /// Both answer whether the message was used.
    bool handleMidiEvent(const std::uint8_t* bytes) { return handleMidiMessage(bytes); }
    virtual bool handleMidiMessage(const std::uint8_t* /*threeBytes*/) { return false; }

    void childParameterChanged(kvDSP* child, int index, float value) override;
    void childEvent(kvDSP* child, int code) override;

    /// Stores the value, limited to 0..1, and applies it. An index outside the table is ignored.
    virtual void setParameter(int index, float value);
    virtual float getParameter(int index) const;
    /// Stores the table's defaults without applying them.
    virtual void resetParameters();

    /// All the parameters, or only the primary ones, which come first.
    virtual int getParameterCount(bool all) const;
    /// The row as it stands for this instance; nothing for an index outside the table.
    virtual std::optional<kvParameterDescriptor> getParameterInfo(int index) const;
    /// The index of the parameter with this id, searching round from `start`; -1 when there is none.
    int findParameter(const char* id, int start = 0) const;
    int getParameterControlHint(int index) const;
    virtual bool isParameterTypeDynamic(int index) const;

protected:
    /// Called once, by the constructor, with a table that outlives the object. Stores the defaults.
    void declareParameters(std::span<const kvParameterDescriptor> table, int primaryCount);
    void declareParameters(std::span<const kvParameterDescriptor> table);

    /// Derives what the sound needs from the new value, 0..1, which is already stored.
    virtual void applyParameter(int /*index*/, float /*value*/) {}
    void reapplyParameter(int index) { setParameter(index, getParameter(index)); }
    /// Applies every row of the table again, in order.
    void reapplyParameters();

    /// Changes how this instance shows and parses a parameter. The sound should ask the type object itself.
    void setParameterType(int index, const kvParameterType& type);
    void notify(kvDSPListener::Event event, int index, float value);

    kvDSP_Parent* const parent;
    /// Never null.
    const T7HostInfo* host;

private:
    struct ParameterState {
        std::atomic<float> value = 0.0f;
        std::atomic<const kvParameterType*> type = nullptr;
    };

    int rowCount() const { return static_cast<int>(descriptors.size()); }
    bool hasRow(int index) const { return index >= 0 && index < rowCount(); }

    std::span<const kvParameterDescriptor> descriptors;
    std::unique_ptr<ParameterState[]> states;
    int numPrimaryParameters = 0;
    kvDSPListener* listener = nullptr;
};

} // namespace Nimb::T7M
