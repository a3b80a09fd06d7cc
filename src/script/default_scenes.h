#pragma once
#include <string_view>

// The built-in scene text, compiled into the program from data/default.scenes.
std::string_view default_scenes_text();
