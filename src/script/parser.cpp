/*
 * Turns scene text into finished scenes and error messages in one pass. parse_scenes cuts the text
 * into lines, strips comments and hands the words of each non-blank line to a SceneParser, which
 * holds at most one open scene. A `scene` line opens it, header and command lines fill it, and its
 * `end` line moves it to the result or drops it. finish must come last, because it reports a scene
 * left open and moves the result out.
 */
#include "script/parser.h"

#include <utility>

namespace {

// The Unicode White_Space characters, all of which separate words.
bool is_white_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length in bytes of the white-space character at `at`, or 0 when the
// character there is not white space. A malformed sequence counts as one
// byte that is not white space, so no input can make the split misbehave.
size_t white_space_at(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return is_white_space(lead) ? 1 : 0;
    size_t length = 0;
    uint32_t c = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, so the range starts at 0xC2. U+00A0 arrives
    // as C2 A0: 0x02 from the lead, shifted by six bits, plus 0x20 gives 0xA0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
    } else {
        return 0;  // four-byte characters hold no white space; bad leads are not
    }
    // A character cut off by the end of the line is malformed; this test also keeps the loop below
    // inside the view.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = byte(at + i);
        if ((next & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: E3 80 80 grows from 0x3 to 0xC0 to 0x3000.
        c = (c << 6) | (next & 0x3Fu);
    }
    if (length == 3 && c < 0x800) return 0;  // an overlong form is not a character
    return is_white_space(c) ? length : 0;
}

// Splits a line (comment already cut) into its words.
void split_words(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    size_t at = 0;
    size_t word_start = std::string_view::npos;
    while (at < line.size()) {
        size_t space = white_space_at(line, at);
        if (space > 0) {
            if (word_start != std::string_view::npos) {
                words.push_back(line.substr(word_start, at - word_start));
                word_start = std::string_view::npos;
            }
            at += space;
        } else {
            if (word_start == std::string_view::npos) word_start = at;
            // Single-byte steps are enough inside a longer character: its continuation bytes are
            // not valid leads, so white_space_at returns 0 for them and the word goes on.
            ++at;
        }
    }
    if (word_start != std::string_view::npos) words.push_back(line.substr(word_start));
}

std::string quoted(std::string_view word) {
    std::string text = "'";
    text += word;
    text += '\'';
    return text;
}

class SceneParser {
public:
    explicit SceneParser(std::string_view source_name) : source_(source_name) {}

    // Needs at least one word, since words[0] is read unchecked. Whatever is neither a scene
    // boundary nor a header is tried as a command, so a misspelt header is reported as an unknown
    // command.
    void line(size_t number, std::span<const std::string_view> words) {
        line_ = number;
        std::string_view first = words[0];
        if (first == "scene") {
            if (open_) {
                push_error("'scene' inside a scene: missing 'end'");
            } else if (words.size() < 2) {
                push_error("scene needs a name");
            } else {
                // A fresh Scene brings back the default weight and empty lists, and clearing
                // failed_ keeps an error in the previous scene from dropping this one.
                open_.emplace();
                open_->name = std::string(words[1]);
                failed_ = false;
            }
        } else if (first == "end") {
            if (!open_) {
                push_error(quoted(first) + " outside a scene");
            } else {
                close();
            }
        } else if (!open_) {
            push_error(quoted(first) + " outside a scene");
        } else if (!header(words)) {
            Expected<Step> step = parse_step(words);
            if (step) {
                open_->steps.push_back(std::move(*step));
            } else {
                fail(std::move(step.error));
            }
        }
    }

    ParsedScenes finish() {
        if (open_) {
            std::string message(source_);
            message += ": scene ";
            message += open_->name;
            message += " has no 'end'";
            result_.errors.push_back(std::move(message));
            open_.reset();
        }
        return std::move(result_);
    }

private:
    void push_error(std::string message) {
        std::string located(source_);
        located += ':';
        located += std::to_string(line_);
        located += ": ";
        located += message;
        result_.errors.push_back(std::move(located));
    }

    // Records the message as push_error does and also marks the open scene, so that close drops
    // it. Later lines are still parsed, so one scene can yield several messages.
    void fail(std::string message) {
        push_error(std::move(message));
        failed_ = true;
    }

    void close() {
        Scene scene = std::move(*open_);
        // Cleared before the early returns, so that a dropped scene does not leave the parser
        // believing it is still inside one.
        open_.reset();
        if (failed_) return;
        if (scene.steps.empty()) {
            push_error("scene " + scene.name + " has no commands");
            return;
        }
        result_.scenes.push_back(std::move(scene));
    }

    // A header line of the open scene; false when the first word is none.
    bool header(std::span<const std::string_view> words) {
        std::string_view first = words[0];
        if (first == "time") {
            list_header(words, parse_time_of_day, open_->times);
        } else if (first == "weather") {
            list_header(words, parse_weather, open_->weathers);
        } else if (first == "weight" || first == "after" || first == "chapter") {
            std::optional<uint32_t> n;
            if (words.size() >= 2) n = parse_decimal_u32(words[1]);
            if (!n) {
                fail(std::string(first) + " needs a number");
            } else if (first == "weight") {
                open_->weight = *n;
            } else if (first == "after") {
                open_->after = *n;
            } else {
                open_->chapter = *n;
            }
        } else {
            return false;
        }
        return true;
    }

    // Replaces `field` only when every word after the header is found.
    template <typename T>
    void list_header(std::span<const std::string_view> words,
                     Expected<T> (*lookup)(std::string_view), std::vector<T>& field) {
        std::vector<T> values;
        for (size_t i = 1; i < words.size(); ++i) {
            Expected<T> value = lookup(words[i]);
            if (!value) {
                fail(std::move(value.error));
                return;
            }
            values.push_back(*value);
        }
        // A header with no words after it leaves the list empty, which means any. A repeated
        // header replaces the earlier list instead of adding to it.
        field = std::move(values);
    }

    std::string_view source_;
    size_t line_ = 0;
    std::optional<Scene> open_;
    bool failed_ = false;
    ParsedScenes result_;
};

}  // namespace

ParsedScenes parse_scenes(std::string_view source_name, std::string_view text) {
    SceneParser parser(source_name);
    std::vector<std::string_view> words;
    size_t number = 0;
    size_t at = 0;
    while (at < text.size()) {
        // Counted before blank and comment-only lines are skipped, so messages carry the line's
        // real number, starting at 1.
        ++number;
        size_t end = text.find('\n', at);
        std::string_view line;
        if (end == std::string_view::npos) {
            line = text.substr(at);
            at = text.size();
        } else {
            line = text.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        }
        // A '#' starts a comment even in the middle of a word. Without one, find returns npos and
        // substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        split_words(line, words);
        if (!words.empty()) parser.line(number, words);
    }
    return parser.finish();
}
