// The hit-point factor enemies, articles and attack marks take while both players play.
#pragma once

// ENEMY_HP_FACTOR_TWO_PLAYER; when it is nil, not finite or not above 0 the factor is 1, with one
// message naming the key per script state.
float TwoPlayerHpFactor();
