// Where an effect comes from: an entry function in this very library, so the file and the names are empty. Any thread.
#pragma once

#include "platform/vst2/AEffect.h"

#include <juce_core/juce_core.h>

namespace juce {

class ModuleHandle final : public ReferenceCountedObject {
public:
    using Ptr = ReferenceCountedObjectPtr<ModuleHandle>;
    using Entry = std::function<VstEntry>;

    explicit ModuleHandle(Entry entryFunction);
    ~ModuleHandle() override;

    static std::size_t countLiveHandles();

    /// There is nothing to load.
    bool open() const { return entry != nullptr; }

    const Entry entry;
    const File file;
    const String name;
    const String directory;
};

} // namespace juce
