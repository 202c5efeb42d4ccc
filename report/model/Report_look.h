// The report workbook's look: the colour theme of its rows and the views its pictures show. Project
// files keep each as its number and the settings file by its name, so both lists only ever grow at
// their end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace exporter {

enum class ThemePalette : int32_t { Green, Blue, Red, Orange, Teal };
// Current: the view as the user left it; the others turn the view to standard directions first.
enum class ViewKind : int32_t { Current, Default, Isometric, Facades, Oblique };

inline constexpr std::array<const char*, 5> ThemePaletteNames{"Green", "Blue", "Red", "Orange", "Teal"};
inline constexpr std::array<const char*, 5> ViewKindNames{"Current", "Default", "Isometric", "Facades",
                                                          "Oblique"};

template <std::size_t N> std::vector<std::string> nameList(const std::array<const char*, N>& names) {
    return {names.begin(), names.end()};
}

} // namespace exporter
