#pragma once
// What a DAT game's name says of the release: a retail cartridge, or a pre-release or
// re-release version of it (a beta, a sample, a pirate copy, a download or compilation).

#include <string_view>

namespace kestrel {

// Whether a No-Intro name carries a tag of a pre-release or re-release version in one of its
// parenthesised groups ("Game (USA) (Beta) (1994-05-09)", "Game (World) (Evercade, GOG)").
bool pre_release_or_re_release(std::string_view name);

// The title of a No-Intro name: the text before its first " (" ("Taz-Mania (World)" ->
// "Taz-Mania").
std::string_view dat_name_title(std::string_view name);

}  // namespace kestrel
