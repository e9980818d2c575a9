/*
 * Weighs a serial lookup against a DAT verification and answers with the game the serial named,
 * unless the image verified as that very game.
 */
#include "operations/identify/serial_game_check.h"

namespace kestrel {

std::optional<std::string> serial_named_game(const DatSerialLooked& looked) {
    if (looked.result != DatSerialResult::Found || looked.candidates.size() != 1)
        return std::nullopt;
    return looked.candidates.front().game;
}

bool verified_as(const std::optional<DatVerified>& verified, const std::string& game) {
    return verified && verified->game == game;
}

std::optional<std::string> serial_game_not_dumped(const std::optional<DatSerialLooked>& looked,
                                                  const std::optional<DatVerified>& verified) {
    if (!looked)
        return std::nullopt;
    std::optional<std::string> game = serial_named_game(*looked);
    // With no verification, verified_as is false, so the serial's game is returned then too.
    if (!game || verified_as(verified, *game))
        return std::nullopt;
    return game;
}

}  // namespace kestrel
