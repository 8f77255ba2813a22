// How a level ends, and the end of a game.
#pragma once
#include <cstdint>
#include <string>

namespace sw {

// What a frame of play, or a level's end, tells the play loop.
enum PlayOutcome : int32_t { KeepPlaying = 0, StopPlaying = 1, NextLevel = 2 };

int32_t levelComplete(); // NextLevel
int32_t levelFailed();   // StopPlaying
int32_t playerDied();    // StopPlaying
void gameOver();         // after the caller has loaded its text

// The Game-Over bonus of the level the game ended on; a share whose count
// of placed things is 0 is left out.
int32_t gameOverBonus();
// The number line under the title of a bonus or score box.
std::string centredUnder(const std::string& title, const std::string& text);

} // namespace sw
