#pragma once
// Scene texts to scenes. The parser never stops at an error: it reports the
// line, drops the scene the line belongs to and goes on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/step.h"
#include "script/words.h"

struct Scene {
    std::string name;
    std::vector<TimeOfDay> times;     // empty = any time of day
    std::vector<Weather> weathers;    // empty = any weather
    std::vector<Step> steps;          // never empty in a parsed scene
    std::optional<uint32_t> chapter;  // present = a story scene
    uint32_t weight = 10;
    uint32_t after = 0;
};

struct ParsedScenes {
    std::vector<Scene> scenes;        // complete scenes, in the order of their `end` lines
    std::vector<std::string> errors;  // "source:line: message", in the order they arose
};

// `source_name` is how messages name the text ("default.scenes" or a
// file's path as displayed). `text` is UTF-8; lines end at a line feed with
// an optional carriage return before it.
ParsedScenes parse_scenes(std::string_view source_name, std::string_view text);
