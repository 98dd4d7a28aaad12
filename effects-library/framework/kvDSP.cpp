#include "effects-library/framework/kvDSP.h"

#include <algorithm>
#include <cstring>

namespace Nimb::T7M {
namespace {

constexpr T7HostInfo kDefaultHost;
constexpr int kMaxClearedChannels = 6;

} // namespace

kvDSP::kvDSP(kvDSP_Parent* parent, const T7HostInfo* host)
    : parent(parent), host(host != nullptr ? host : &kDefaultHost) {}

kvDSP::~kvDSP() {
    if (listener != nullptr)
        listener->dspDeleted();
}

void kvDSP::release() {
    notify(kvDSPListener::Event::released, -1, 0.0f);
    delete this;
}

bool kvDSP::init(const T7HostInfo* newHost) {
    if (newHost != nullptr)
        host = newHost;
    return true;
}

void kvDSP::process(const float* const*, float* const* outputs, int frames, int* flags, int offset) {
    if ((*flags & kvProcessClearOutputs) == 0)
        return;
    *flags &= ~kvProcessClearOutputs;
    for (int channel = 0; channel < std::min(host->numOutputs, kMaxClearedChannels); ++channel)
        std::fill_n(outputs[channel] + offset, frames, 0.0f);
}

void kvDSP::idle() {
    if (listener != nullptr)
        listener->idle();
}

void kvDSP::childParameterChanged(kvDSP* child, int index, float value) {
    if (child != nullptr && parent != nullptr)
        parent->childParameterChanged(child, index, value);
}

void kvDSP::childEvent(kvDSP* child, int code) {
    if (child != nullptr && parent != nullptr)
        parent->childEvent(child, code);
}

void kvDSP::setParameter(int index, float value) {
    if (!hasRow(index))
        return;
    // Presets and scripts can hold anything, and effects turn values into delays and table positions.
    value = clampUnit(value);
    states[index].value.store(value, std::memory_order_relaxed);
    notify(kvDSPListener::Event::valueChanged, index, value);
    applyParameter(index, value);
}

float kvDSP::getParameter(int index) const {
    return hasRow(index) ? states[index].value.load(std::memory_order_relaxed) : 0.0f;
}

void kvDSP::resetParameters() {
    for (int index = 0; index < rowCount(); ++index)
        states[index].value = getParameterInfo(index).value_or(descriptors[index]).defaultValue;
}

int kvDSP::getParameterCount(bool all) const {
    return all ? rowCount() : numPrimaryParameters;
}

std::optional<kvParameterDescriptor> kvDSP::getParameterInfo(int index) const {
    if (!hasRow(index))
        return std::nullopt;
    kvParameterDescriptor row = descriptors[index];
    row.index = index;
    row.type = states[index].type.load(std::memory_order_relaxed);
    if (row.name == nullptr)
        row.name = row.id;
    return row;
}

int kvDSP::findParameter(const char* id, int start) const {
    if (id == nullptr)
        return -1;
    const int count = getParameterCount(true);
    if (start < 0 || start >= count)
        start = 0;
    for (int searched = 0; searched < count; ++searched) {
        const int index = (start + searched) % count;
        const auto row = getParameterInfo(index);
        if (row && row->id != nullptr && std::strcmp(row->id, id) == 0)
            return index;
    }
    return -1;
}

int kvDSP::getParameterControlHint(int index) const {
    const auto row = getParameterInfo(index);
    return row ? row->controlHint : 0;
}

bool kvDSP::isParameterTypeDynamic(int index) const {
    return hasRow(index) && descriptors[index].dynamicType;
}

void kvDSP::declareParameters(std::span<const kvParameterDescriptor> table, int primaryCount) {
    descriptors = table;
    numPrimaryParameters = primaryCount;
    states = std::make_unique<ParameterState[]>(table.size());
    for (int index = 0; index < rowCount(); ++index) {
        states[index].type = table[index].type;
        // An effect that overrides a row overrides its default too.
        states[index].value = getParameterInfo(index).value_or(table[index]).defaultValue;
    }
}

void kvDSP::declareParameters(std::span<const kvParameterDescriptor> table) {
    declareParameters(table, static_cast<int>(table.size()));
}

void kvDSP::reapplyParameters() {
    for (int index = 0; index < rowCount(); ++index)
        reapplyParameter(index);
}

void kvDSP::setParameterType(int index, const kvParameterType& type) {
    if (!hasRow(index))
        return;
    states[index].type.store(&type, std::memory_order_relaxed);
    notify(kvDSPListener::Event::typeChanged, index, 0.0f);
}

void kvDSP::notify(kvDSPListener::Event event, int index, float value) {
    if (listener != nullptr)
        listener->parameterEvent(*this, event, index, value);
}

} // namespace Nimb::T7M
