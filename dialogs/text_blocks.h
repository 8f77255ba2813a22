// The catalogue of stored texts and the one buffer they are loaded into.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sw {

enum class TextBlock : int32_t {
    noticeText,
    gotItLabel,
    casualLabel,
    survivalLabel,
    namePromptText,
    menuText,
    introText,
    islandExitText,
    forestExitText,
    dungeonExitText,
    failedText,
    needShovelText,
    needKeyText,
    diedText,
    swashbucklerText,
    completionText,
    finalScoreText,
    gameOverBonusText,
    tunnelText,
    forestArrivalText,
};
constexpr int32_t textBlockCount = 20;

// Lines 1..messageLineCount (UTF-8); index 0 exists and stays empty. They
// last until the next loadTextBlock.
extern std::vector<std::string> messageLines;
extern int32_t messageLineCount;

void loadTextBlock(TextBlock block);

// The stored catalogue: per block a signed count byte, then UTF-16LE lines
// each ended by a 16-bit zero.
const std::vector<uint8_t>& textCatalogueBytes();

} // namespace sw
