#include "script/parser.h"

ParsedScenes parse_scenes(std::string_view source_name, std::string_view text) {
    (void)source_name;
    (void)text;
    return {};
}
