#pragma once

#include "services/chime/chime_player.h"
#include "support/app/service_registry.h"

#include <memory>

// A chime player that only counts what it was asked to play.
class CountingChimePlayer : public ChimePlayer
{
public:
    void play() override { ++plays; }
    bool canPlay() const override { return true; }

    int plays = 0;
};

// Puts a counting player in the registry in place of the sound output.
inline std::shared_ptr<CountingChimePlayer> countChimes()
{
    auto player = std::make_shared<CountingChimePlayer>();
    auto &registry = ServiceRegistry::instance();
    if (registry.isRegistered<ChimePlayer>())
        registry.unregister<ChimePlayer>();
    registry.registerSingleton<ChimePlayer>(player);
    return player;
}
