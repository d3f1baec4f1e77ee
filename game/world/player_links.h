// What the physics and the player call in the other families and in the in-game state: beating an
// enemy, a boss hit, breaking an obstruction, the level music, and the player's audio-mode cues. The
// families define them (enemies, bosses, platforms, player_audio; game_change_music in game/flow).
#pragma once

struct MapCell;
struct Object;

// Enemies: beats the enemy (debris, score, sound, deletion).
void enemy_destroy(Object *enemy);
// Bosses: one hit from the player's stomp.
void boss_take_hit(Object *boss);
// Platforms and blocks: breaks the obstruction cell holding the world point (x, y).
void platform_obstruction_break(MapCell *cell, int x, int y);
// The in-game state: switches to music 0 (the level's own) or another track.
void game_change_music(int music);
// The player's audio cues: the old speeds and on-ground bit from the start of the tick and the
// animation it chose.
void player_audio_cues(Object *player, int old_vx, int old_vy, int old_on_ground, int anim);
