// The states for which a skin can give a widget another look.
#pragma once

namespace Fendrel {

/// The suffix of a property's key. Variants are told apart by address: a script's own text, even "default", is none of
/// the four below.
using Variant = const char*;

inline constexpr char VARIANT_NONE[] = "default";
inline constexpr char VARIANT_HOVER[] = "hover";
inline constexpr char VARIANT_SELECTED[] = "selected";
inline constexpr char VARIANT_SELECTED_HOVER[] = "selected.hover";

} // namespace Fendrel
