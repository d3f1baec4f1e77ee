// The campaign's scene list.
#pragma once

void scene_list_load();
void scene_list_free();
