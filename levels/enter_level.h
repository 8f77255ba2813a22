#pragma once

namespace sw {
void enterLevel();
void buildBlockGrid();
} // namespace sw
