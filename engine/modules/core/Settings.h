#pragma once

// A module's fixed options, which content stores under "pluginSettings". They change on the GUI thread under the edit
// lock, so voices read them freely.
//
// Options are the members of a plain struct, with their defaults, and a table that names their keys:
//
//     struct Options {
//         float timeMs = 50.0f;
//         bool invert = false;
//
//         void describe(SettingsTable& table) {
//             table.add("time", timeMs, 0.0f, 10000.0f);
//             table.add("invert", invert);
//         }
//     };
//
// Where the table is not enough, the struct may also have any of:
//
//     void afterRead(const mvnjson::value& state);   // older keys, lists, defaults that depend on other keys
//     void afterWrite(mvnjson::value& state) const;  // what `afterRead` reads
//     void afterReset();                             // what differs when a program has no settings at all
//     void derive();                                 // members that follow from the others; runs after any change

#include "engine/base/json/Serializable.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Mvn {

/// Reads or writes the options that are added to it: bool, int, std::int64_t, float, double or std::string. A member
/// that is absent or of the wrong kind leaves its option at the default. A whole number is written as a 64-bit
/// integer and read only from one: 8.0 is not taken for 8.
class SettingsTable {
public:
    static SettingsTable reading(const mvnjson::value& state) { return {&state, nullptr}; }
    static SettingsTable writing(mvnjson::value& state) { return {nullptr, &state}; }

    template <typename T>
    void add(std::string_view key, T& option) {
        if (!source)
            (*destination)[key] = option;
        else if (!std::is_same_v<T, int> && !std::is_same_v<T, std::int64_t>)
            source->read(key, option);
        else if (source->get(key).isInteger())
            source->read(key, option);
    }

    /// A number that is held within limits when it is read. Give them to whatever sizes a buffer or scales the sound.
    template <typename T>
    void add(std::string_view key, T& option, std::type_identity_t<T> lowest, std::type_identity_t<T> highest) {
        add(key, option);
        if (source)
            option = std::clamp(option, lowest, highest);
    }

private:
    SettingsTable(const mvnjson::value* from, mvnjson::value* to) : source(from), destination(to) {}

    const mvnjson::value* source = nullptr;
    mvnjson::value* destination = nullptr;
};

/// All option structs of one module. They share one JSON object, so a base class and its heirs each bring their own.
class ModuleSettings final : public Fendrel::Serializable {
public:
    /// Adds a struct, at its defaults. It stays at its address for as long as this object lives.
    template <typename Options>
    Options& add() {
        auto group = std::make_unique<GroupOf<Options>>();
        Options& options = group->options;
        groups.push_back(std::move(group));
        return options;
    }

    void getState(mvnjson::value& out) override;
    /// Starts from the defaults, then reads the keys that are present.
    bool setState(const mvnjson::value& state) override;
    using Serializable::setState;
    void resetToDefaults();

private:
    struct Group {
        virtual ~Group() = default;
        virtual void read(const mvnjson::value& state) = 0;
        virtual void write(mvnjson::value& state) = 0;
        virtual void reset() = 0;
    };

    template <typename Options>
    struct GroupOf final : Group {
        GroupOf() { derive(); }

        void read(const mvnjson::value& state) override {
            options = Options{};
            auto table = SettingsTable::reading(state);
            options.describe(table);
            if constexpr (requires { options.afterRead(state); })
                options.afterRead(state);
            derive();
        }

        void write(mvnjson::value& state) override {
            auto table = SettingsTable::writing(state);
            options.describe(table);
            if constexpr (requires { options.afterWrite(state); })
                options.afterWrite(state);
        }

        void reset() override {
            options = Options{};
            if constexpr (requires { options.afterReset(); })
                options.afterReset();
            derive();
        }

        void derive() {
            if constexpr (requires { options.derive(); })
                options.derive();
        }

        Options options{};
    };

    std::vector<std::unique_ptr<Group>> groups;
};

} // namespace Mvn
