#pragma once
namespace zen {
class World;
}

namespace zen::content {

// Registers every scene of the game with its build index.
void registerScenes(World& world);

}  // namespace zen::content
