// Reads the skin for one class of widget in one variant. Cheap to make, and not meant to be kept. GUI thread only.
#pragma once

#include "gui/skin/GuiProperties.h"
#include "gui/skin/Variant.h"

namespace Fendrel {

/// The class whose look a panel item has until its script names another.
inline constexpr std::string_view CustomClassName = "CustomClass";

/// A class may name another under its key "template", which then supplies what the class lacks. The template's own
/// template does not count.
class SkinClass {
public:
    explicit SkinClass(std::string_view className, Variant variant = VARIANT_NONE);

    const std::string& getName() const { return name; }

    /// "<class>.<property>.<variant>", else the same of the template, else `fallback`. The default variant has no
    /// suffix, and the other variants do not inherit from it.
    template <SkinValue T>
    T get(std::string_view property, T fallback) const {
        return lookUp(property, suffix, std::move(fallback));
    }
    std::string getString(std::string_view property, std::string fallback = {}) const {
        return get(property, std::move(fallback));
    }
    const Kit::Bitmap* getBitmap(std::string_view property) const { return get(property, kNoBitmap); }
    /// An integer times the UI scale, cut toward zero. The fallback is scaled too.
    int getScaledInt(std::string_view property, int fallback) const;

    /// As `get`, but inherits from the default variant. When that has no value either, a colour is the error colour,
    /// a font the default font, and anything else empty.
    template <SkinValue T>
    T getWithFallback(std::string_view property) const {
        return get(property, lookUp(property, {}, getTypeDefault<T>()));
    }

    /// The class's own "position" and "size", in any variant.
    Kit::Rect getBounds(const Kit::Rect& fallback = makeUnitRect()) const;

private:
    template <SkinValue T>
    T getTypeDefault() const {
        if constexpr (std::same_as<T, Kit::Color>)
            return GuiProperties::getErrorColor();
        else if constexpr (std::same_as<T, const Kit::Font*>)
            return store.getDefaultFont();
        else
            return {};
    }

    template <SkinValue T>
    T lookUp(std::string_view property, std::string_view keySuffix, T fallback) const {
        if (!templateName.empty())
            fallback = store.getValue(makeKey(templateName, property, keySuffix), std::move(fallback));
        return store.getValue(makeKey(name, property, keySuffix), std::move(fallback));
    }

    static std::string makeKey(std::string_view className, std::string_view property, std::string_view keySuffix);

    GuiProperties& store = GuiProperties::instance();
    std::string name;
    std::string templateName;
    std::string suffix;
};

} // namespace Fendrel
