// The savegame: progress through the campaign.
#pragma once

void save_load();
