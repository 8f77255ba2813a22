// How loud each of the game's sounds should be heard, and at which volumes the
// game plays it. The volumes are the game's own (tests/sound_mix_test.cpp holds
// this table to the game's calls); the recipes are tuned so that the file's
// loudness plus the volume's attenuation lands in its group's band.
#pragma once

#include <array>
#include <string_view>

namespace sw::mix {

enum class Group { PickUp, Fight, World, Ui, Jingle, LevelMusic, EndMusic };

// Heard loudness, in LUFS: effects by their loudest 400 ms, loops over the
// whole loop. Effects sit round one level; jingles a little above it, the
// level music well under it so the effects read over it, and the game-over
// loop, alone on the screen that shows it, a little above the level music.
struct Band {
    Group group;
    const char* name;
    double target, tolerance;
};
inline constexpr std::array<Band, 7> bands{{
    {Group::PickUp, "pick-ups", -19.0, 3.0},
    {Group::Fight, "fights", -19.5, 3.0},
    {Group::World, "world", -19.5, 3.0},
    {Group::Ui, "UI", -20.0, 3.0},
    {Group::Jingle, "jingles", -16.5, 1.5},
    {Group::LevelMusic, "level music", -30.5, 1.0},
    {Group::EndMusic, "game-over loop", -27.5, 1.0},
}};

inline constexpr const Band& bandOf(Group g) {
    for (const Band& b : bands)
        if (b.group == g) return b;
    return bands[0];
}

// Every volume the game plays a sound at (100: plain play or a voice without
// a volume); 0 ends the list.
struct Sound {
    const char* name;
    Group group;
    std::array<int, 2> volumes;
    bool loop() const { return group == Group::LevelMusic || group == Group::EndMusic; }
};

inline constexpr std::array<Sound, 33> sounds{{
    {"coin", Group::PickUp, {100, 0}},        {"loot", Group::PickUp, {75, 0}},
    {"gulp", Group::PickUp, {100, 0}},        {"nom", Group::PickUp, {75, 0}},
    {"sword", Group::PickUp, {100, 0}},       {"wear", Group::PickUp, {100, 0}},
    {"torch", Group::PickUp, {50, 0}},        {"key", Group::PickUp, {100, 0}},
    {"crunch", Group::Fight, {75, 0}},        {"bite", Group::Fight, {100, 0}},
    {"brawl", Group::Fight, {45, 0}},         {"rip", Group::Fight, {100, 0}},
    {"shatter", Group::Fight, {100, 0}},      {"woosh", Group::Fight, {100, 0}},
    {"steps", Group::World, {50, 0}},         {"unlock", Group::World, {100, 0}},
    {"door", Group::World, {100, 0}},         {"shovel", Group::World, {100, 0}},
    {"dig", Group::World, {100, 0}},          {"empty", Group::World, {100, 0}},
    {"hurt", Group::World, {100, 0}},         {"rustle", Group::Ui, {100, 0}},
    {"close", Group::Ui, {100, 0}},           {"grab", Group::Ui, {100, 0}},
    {"oneUp", Group::Jingle, {100, 0}},       {"score", Group::Jingle, {100, 0}},
    {"bonus", Group::Jingle, {75, 0}},        {"fanfare", Group::Jingle, {75, 0}},
    {"gameOver", Group::Jingle, {66, 75}},    {"dungeonLoop", Group::LevelMusic, {33, 0}},
    {"ahoiLoop", Group::LevelMusic, {33, 0}}, {"mysteryLoop", Group::LevelMusic, {33, 0}},
    {"sadLoop", Group::EndMusic, {75, 0}},
}};

// Sounds the game starts in one frame. Each set may also fall over the music.
inline constexpr std::array<std::array<std::string_view, 4>, 3> together{{
    {"crunch", "rip", "shatter", "woosh"}, // a fight won with the shield, sword and torch lost
    {"bite", "shatter", "woosh", ""},      // a fight lost, sword and torch lost
    {"shovel", "dig", "", ""},             // digging
}};

} // namespace sw::mix
