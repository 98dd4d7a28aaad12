// What the handles of zip files and packed archives share: a read-only position in an entry of known size.
#pragma once

#include "engine/project/file-systems/FileSystem.h"

#include <algorithm>
#include <limits>

namespace Mvn {

class EntryHandle : public FileSystem::Handle {
public:
    std::size_t write(const void*, std::size_t, std::size_t) final { return 0; }
    std::int64_t tell() const final { return position; }
    bool eof() const final { return position >= size; }

protected:
    /// Moves as far as the entry allows, and answers whether the place asked for holds a byte.
    bool moveTo(std::int64_t offset, Origin origin) {
        constexpr std::int64_t kSafeDistance = std::numeric_limits<std::int64_t>::max() / 2;
        const std::int64_t distance = std::clamp(offset, -kSafeDistance, kSafeDistance);
        std::int64_t target = position;
        if (origin == Origin::Start)
            target = distance;
        else if (origin == Origin::Current)
            target += distance;
        else if (origin == Origin::End)
            target = size - distance;
        position = std::clamp<std::int64_t>(target, 0, size);
        return target >= 0 && target < size;
    }

    /// How many of `count` elements lie whole before the end.
    std::size_t elementsAhead(std::size_t elementSize, std::size_t count) const {
        return elementSize == 0 ? 0 : std::min(count, static_cast<std::size_t>(size - position) / elementSize);
    }

    std::int64_t position = 0;
    /// 0 while closed.
    std::int64_t size = 0;
};

} // namespace Mvn
