// Keeps what widgets have read from the skin, so that drawing parses nothing. GUI thread only.
#pragma once

#include "engine/base/process/Executionner.h"
#include "gui/skin/SkinClass.h"

namespace Fendrel {

namespace detail {

template <auto read>
struct SkinRecords {
    using Record = decltype(read(std::declval<const SkinClass&>()));
    /// By the text of the variant, and the default variant under the empty text.
    using ByVariant = std::map<std::string, Record, std::less<>>;

    /// The store comes first, so that it is freed after the records that point into it.
    GuiProperties& store = GuiProperties::instance();
    std::map<std::string, ByVariant, std::less<>> byClass;
};

} // namespace detail

/// The record that `getSkinRecord` gives, for a change that every widget of the class is to show.
template <auto read>
auto& editSkinRecord(std::string_view className, Variant variant = VARIANT_NONE) {
    auto& byClass = Executionner<detail::SkinRecords<read>>::get().byClass;
    auto ofClass = byClass.find(className);
    if (ofClass == byClass.end())
        ofClass = byClass.try_emplace(std::string(className)).first;

    // The default variant is known by its address, as `SkinClass` knows it: a script's own text "default" reads the
    // keys with that suffix, and its record must not stand in for the default one, nor the other way round.
    const std::string_view variantKey = variant == VARIANT_NONE ? std::string_view() : std::string_view(variant);
    auto record = ofClass->second.find(variantKey);
    if (record == ofClass->second.end())
        record = ofClass->second.try_emplace(std::string(variantKey), read(SkinClass(className, variant))).first;
    return record->second;
}

/// What the function `Record read(const SkinClass&)` gives for a class and a variant. It is read on the first request
/// and never again, and the record stays where it is until the last plug-in goes.
template <auto read>
const auto& getSkinRecord(std::string_view className, Variant variant = VARIANT_NONE) {
    return editSkinRecord<read>(className, variant);
}

} // namespace Fendrel
