/*
 * Parses the words of one command line into a Step and gives Step its copying, comparison and
 * destruction. parse_step strips any `maybe` prefixes, parse_command reads the command that
 * remains, and the prefixes are then wrapped around it as a chain linked through `inner`. Such a
 * chain can be as long as the input line allows, so the code that copies, compares, destroys or
 * builds one loops over its levels instead of recursing. Lookups and number readers return their
 * own messages, which travel up unchanged as failures.
 */
#include "script/step.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Everything of one level but the inner step.
void copy_payload(Step& to, const Step& from) {
    // A field added to Step must be added here and in same_payload; otherwise copies lose it or
    // comparisons overlook it. `inner` is left out because the callers walk the chain themselves.
    to.kind = from.kind;
    to.spot = from.spot;
    to.hops = from.hops;
    to.on = from.on;
    to.flag = from.flag;
    to.ticks = from.ticks;
    to.right = from.right;
    to.arm = from.arm;
    to.leg = from.leg;
    to.prop = from.prop;
    to.arm_b = from.arm_b;
    to.period = from.period;
    to.duration = from.duration;
    to.sound = from.sound;
    to.picture = from.picture;
    to.event = from.event;
    to.place = from.place;
    to.weather = from.weather;
    to.percent = from.percent;
}

bool same_payload(const Step& a, const Step& b) {
    return a.kind == b.kind && a.spot == b.spot && a.hops == b.hops && a.on == b.on &&
           a.flag == b.flag && a.ticks == b.ticks && a.right == b.right && a.arm == b.arm &&
           a.leg == b.leg && a.prop == b.prop && a.arm_b == b.arm_b && a.period == b.period &&
           a.duration == b.duration && a.sound == b.sound && a.picture == b.picture &&
           a.event == b.event && a.place == b.place && a.weather == b.weather &&
           a.percent == b.percent;
}

}  // namespace

// Copies the outer level, then appends one new node for each level of the other chain. `to` trails
// at the last node built, so a step without an inner one costs no allocation.
Step::Step(const Step& other) {
    copy_payload(*this, other);
    Step* to = this;
    for (const Step* from = other.inner.get(); from != nullptr; from = from->inner.get()) {
        to->inner = std::make_unique<Step>();
        to = to->inner.get();
        copy_payload(*to, *from);
    }
}

Step& Step::operator=(const Step& other) {
    if (this != &other) {
        // Copy first: `other` may live inside this step's own chain.
        Step copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Step::~Step() {
    // Unlink the chain level by level so that destroying it never recurses.
    std::unique_ptr<Step> next = std::move(inner);
    while (next) {
        // The inner pointer is taken out before its owner is destroyed. The assignment below then
        // deletes a node whose `inner` is already null, so that node's own destructor finds
        // nothing to unlink.
        std::unique_ptr<Step> after = std::move(next->inner);
        next = std::move(after);
    }
}

bool operator==(const Step& a, const Step& b) {
    const Step* x = &a;
    const Step* y = &b;
    while (x != nullptr && y != nullptr) {
        if (!same_payload(*x, *y)) return false;
        x = x->inner.get();
        y = y->inner.get();
    }
    // The loop ends when either chain runs out; they are equal only if both ran out together. Two
    // `maybe` levels therefore differ from one, even when the shared levels match.
    return x == nullptr && y == nullptr;
}

Step clone_step(const Step& step) { return Step(step); }

std::unique_ptr<Step> box_step(Step step) { return std::make_unique<Step>(std::move(step)); }

namespace {

// The order must match StepKind: parse_command casts an index in this table to the enum, and
// keyword_of goes the other way. Swapping two entries would make one command run as another.
constexpr std::array<std::string_view, STEP_KIND_COUNT> KEYWORDS = {
    "walk",  "run",   "jump",  "set",   "dive",    "chase",  "dance", "look-around", "face",
    "pose",  "hold",  "wait",  "swing", "think",   "spawn",  "await", "enter",       "exit",
    "gallery", "leave", "appear", "hide", "sound", "set-weather", "maybe",
};

std::string quoted(std::string_view before, std::string_view word, std::string_view after = {}) {
    std::string message(before);
    message += '\'';
    message += word;
    message += '\'';
    message += after;
    return message;
}

// Folds only ASCII capitals, and only in `word`; `lower` must already be in lower case. "INF"
// matches "inf".
bool equals_folded(std::string_view word, std::string_view lower) {
    if (word.size() != lower.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal floating-point word: optional sign, digits with an
// optional fraction, optional exponent, or the words for infinity and
// not-a-number. Nothing else: no spaces, no hexadecimal form.
std::optional<float> read_float(std::string_view word) {
    std::string_view body = word;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (equals_folded(body, "inf") || equals_folded(body, "infinity")) {
        // Infinity and not-a-number count as readable numbers here; parse_seconds turns them down
        // later with its range message.
        return negative ? -INFINITY : INFINITY;
    }
    if (equals_folded(body, "nan")) return NAN;

    size_t i = 0;
    size_t int_start = i;
    while (i < body.size() && is_digit(body[i])) ++i;
    std::string_view int_digits = body.substr(int_start, i - int_start);
    std::string_view frac_digits;
    if (i < body.size() && body[i] == '.') {
        size_t frac_start = ++i;
        while (i < body.size() && is_digit(body[i])) ++i;
        frac_digits = body.substr(frac_start, i - frac_start);
    }
    // At least one digit is needed on either side of the point: "5." and ".5" pass, while "." and
    // an empty word do not.
    if (int_digits.empty() && frac_digits.empty()) return std::nullopt;
    int64_t exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) exp_negative = body[i++] == '-';
        size_t exp_start = i;
        while (i < body.size() && is_digit(body[i])) {
            // Saturate: only the order of magnitude matters beyond this.
            if (exponent < 1000000000) exponent = exponent * 10 + (body[i] - '0');
            ++i;
        }
        // An exponent mark without digits, as in "1e" or "1e+", makes the whole word invalid.
        if (i == exp_start) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    // Anything left over makes the word invalid, so "2s" is not read as 2.
    if (i != body.size()) return std::nullopt;

    float value = 0;
    // The view passed here has lost its sign, because from_chars does not accept a leading plus.
    // The sign is put back on the last line, which also turns "-0" into negative zero.
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value,
                                        std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for f32: the first becomes infinity, the
        // second zero. The decimal order of magnitude tells them apart.
        int64_t magnitude = 0;
        // from_chars leaves `value` unchanged when out of range, so it has to be chosen here. For
        // "1e50" the first nonzero digit is the last of one integer digit, giving 0 + 50 = 50 and
        // infinity. For "0.001e-50" it is the third fraction digit, giving -3 - 50 = -53 and zero.
        // A nonzero digit must exist, as a plain zero is never out of range.
        size_t first = int_digits.find_first_not_of('0');
        if (first != std::string_view::npos) {
            magnitude = static_cast<int64_t>(int_digits.size() - first - 1) + exponent;
        } else {
            first = frac_digits.find_first_not_of('0');
            magnitude = -static_cast<int64_t>(first + 1) + exponent;
        }
        value = magnitude >= 0 ? INFINITY : 0.0f;
    } else if (error != std::errc() || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

Expected<Step> failure(std::string message) { return Expected<Step>::failure(std::move(message)); }

// The words of one command (no maybe prefix), keyword first.
class Command {
public:
    // Keeps a view of the caller's words, which must not be empty because keyword() reads the
    // first one. Indexing is unchecked, so has(i) must be asked before word i is read.
    explicit Command(std::span<const std::string_view> words) : words_(words) {}

    std::string_view keyword() const { return words_[0]; }
    bool has(size_t i) const { return i < words_.size(); }
    std::string_view operator[](size_t i) const { return words_[i]; }
    std::string needs_more() const { return quoted("", keyword(), " needs more arguments"); }

private:
    std::span<const std::string_view> words_;
};

// Reads word `i` through `lookup` into `out`. A missing word gives the
// keyword's "needs more arguments", a failed lookup its own message.
template <typename T>
bool take(const Command& cmd, size_t i, Expected<T> (*lookup)(std::string_view), T& out,
          std::string& error) {
    if (!cmd.has(i)) {
        error = cmd.needs_more();
        return false;
    }
    Expected<T> found = lookup(cmd[i]);
    if (!found) {
        error = std::move(found.error);
        return false;
    }
    out = *found;
    return true;
}

// For optional fields: the word is read into a temporary first, so the field stays as it was
// unless the lookup succeeds.
template <typename T>
bool take(const Command& cmd, size_t i, Expected<T> (*lookup)(std::string_view),
          std::optional<T>& out, std::string& error) {
    T value{};
    if (!take(cmd, i, lookup, value, error)) return false;
    out = value;
    return true;
}

// Finds the keyword's index, then reads the arguments that kind uses; all other fields keep their
// defaults. Words beyond those a command reads are ignored. Some cases return their own message at
// once, while those built on take() leave it in `error` for the check after the switch.
Expected<Step> parse_command(std::span<const std::string_view> words) {
    Command cmd(words);
    int index = -1;
    for (size_t i = 0; i < KEYWORDS.size(); ++i) {
        if (KEYWORDS[i] == cmd.keyword()) index = static_cast<int>(i);
    }
    if (index < 0) return failure(quoted("unknown command ", cmd.keyword()));

    Step step;
    step.kind = static_cast<StepKind>(index);
    std::string error;
    bool ok = true;
    switch (step.kind) {
    case StepKind::walk:
    case StepKind::run:
    case StepKind::appear: {
        if (!cmd.has(1)) return failure(cmd.needs_more());
        const Spot* spot = find_spot(cmd[1]);
        if (spot == nullptr) return failure(quoted("unknown spot ", cmd[1]));
        step.spot = spot->name;
        break;
    }
    case StepKind::jump:
        if (cmd.has(1)) {
            std::optional<uint32_t> hops = parse_decimal_u32(cmd[1]);
            if (!hops) return failure("jump takes a number of hops");
            // A number outside 1 to 20 is pulled to the nearer end instead of being refused: 0
            // becomes 1 and 50 becomes 20. Without an argument, hops keeps its default.
            step.hops = std::clamp<uint32_t>(*hops, 1, 20);
        }
        break;
    case StepKind::set:
        if (!take(cmd, 1, parse_flag, step.flag, error)) return failure(std::move(error));
        if (!cmd.has(2)) return failure(cmd.needs_more());
        if (cmd[2] == "on") {
            step.on = true;
        } else if (cmd[2] == "off") {
            step.on = false;
        } else {
            std::string message = "set ";
            message += cmd[1];
            // The message names the flag as it was typed, for example: set x on or off, not 'dim'.
            return failure(quoted(message + " on or off, not ", cmd[2]));
        }
        break;
    case StepKind::dive:
    case StepKind::gallery:
    case StepKind::leave:
    case StepKind::hide:
        break;
    case StepKind::chase:
        if (!cmd.has(1)) return failure(cmd.needs_more());
        if (cmd[1] != "hat") return failure(quoted("chase hat, not ", cmd[1]));
        break;
    case StepKind::dance:
    case StepKind::look_around:
    case StepKind::wait:
        ok = take(cmd, 1, parse_seconds, step.ticks, error);
        break;
    case StepKind::face:
        if (!cmd.has(1)) return failure(cmd.needs_more());
        if (cmd[1] == "left") {
            step.right = false;
        } else if (cmd[1] == "right") {
            step.right = true;
        } else {
            return failure(quoted("face left or right, not ", cmd[1]));
        }
        break;
    case StepKind::pose:
        ok = take(cmd, 1, parse_arm_position, step.arm, error);
        // The leg word is optional, and is read only after the arm word was accepted, so the arm's
        // message is not overwritten.
        if (ok && cmd.has(2)) ok = take(cmd, 2, parse_leg_position, step.leg, error);
        break;
    case StepKind::hold:
        if (!cmd.has(1)) return failure(cmd.needs_more());
        // "nothing" leaves prop at its default and is tested before the lookup, so it does not
        // have to be a known prop.
        if (cmd[1] != "nothing") {
            if (!is_prop(cmd[1])) return failure(quoted("unknown prop ", cmd[1]));
            step.prop = std::string(cmd[1]);
        }
        break;
    case StepKind::swing:
        // The chain stops at the first word that is missing or bad, so `error` describes the
        // leftmost problem. The order is two arm positions, period, duration and then an optional
        // sound.
        ok = take(cmd, 1, parse_arm_position, step.arm, error) &&
             take(cmd, 2, parse_arm_position, step.arm_b, error) &&
             take(cmd, 3, parse_seconds, step.period, error) &&
             take(cmd, 4, parse_seconds, step.duration, error);
        if (ok && cmd.has(5)) ok = take(cmd, 5, parse_sound, step.sound, error);
        break;
    case StepKind::think:
        if (!cmd.has(1)) return failure(cmd.needs_more());
        if (!is_picture(cmd[1])) return failure(quoted("unknown picture ", cmd[1]));
        step.picture = std::string(cmd[1]);
        ok = take(cmd, 2, parse_seconds, step.ticks, error);
        break;
    case StepKind::spawn:
    case StepKind::await:
        ok = take(cmd, 1, parse_event, step.event, error);
        break;
    case StepKind::enter:
    case StepKind::exit:
        ok = take(cmd, 1, parse_place, step.place, error);
        break;
    case StepKind::sound:
        ok = take(cmd, 1, parse_sound, step.sound, error);
        break;
    case StepKind::set_weather:
        ok = take(cmd, 1, parse_weather, step.weather, error);
        break;
    case StepKind::maybe:
        break;  // peeled off by parse_step before it gets here
    }
    if (!ok) return failure(std::move(error));
    return Expected<Step>::success(std::move(step));
}

}  // namespace

std::string_view keyword_of(StepKind kind) {
    size_t i = static_cast<size_t>(kind);
    // A value beyond the table gives an empty view instead of reading past its end.
    return i < KEYWORDS.size() ? KEYWORDS[i] : std::string_view{};
}

Expected<uint32_t> parse_seconds(std::string_view word) {
    std::optional<float> seconds = read_float(word);
    if (!seconds) return Expected<uint32_t>::failure(quoted("", word, " is not a number of seconds"));
    // NaN fails both comparisons, so it is tested on its own; -0 passes.
    if (std::isnan(*seconds) || *seconds < 0.0f || *seconds > 3600.0f) {
        std::string message(word);
        return Expected<uint32_t>::failure(message + " seconds is out of range");
    }
    // There are 20 ticks to a second, so "1.5" gives 30 and the upper limit of 3600 gives 72000.
    // The range test above has to come first, because converting a negative or huge float to an
    // unsigned integer is undefined. The minimum of 1 makes "0" and "0.01" last one tick.
    float ticks = std::round(*seconds * 20.0f);
    return Expected<uint32_t>::success(std::max<uint32_t>(1, static_cast<uint32_t>(ticks)));
}

Expected<Step> parse_step(std::span<const std::string_view> words) {
    if (words.empty()) return failure("unknown command ''");
    // The maybe prefixes are peeled off in a loop and the chain is built
    // from the inside out, so a line of thousands of nested prefixes costs
    // neither stack depth nor repeated copies of the remaining words.
    std::vector<uint32_t> percents;
    size_t at = 0;
    while (words[at] == "maybe") {
        Command cmd(words.subspan(at));
        if (!cmd.has(1)) return failure(cmd.needs_more());
        std::optional<uint32_t> percent = parse_decimal_u32(cmd[1]);
        if (!percent) return failure("maybe needs a percentage");
        // This check also keeps the loop in bounds: a third word exists, so words[at] is still
        // valid after the step of two.
        if (!cmd.has(2)) return failure("maybe needs a command after the percentage");
        // Percentages over 100 are capped, so "maybe 250" is stored as 100.
        percents.push_back(std::min<uint32_t>(*percent, 100));
        at += 2;
    }
    Expected<Step> parsed = parse_command(words.subspan(at));
    if (!parsed) return parsed;
    Step step = std::move(*parsed);
    // The last prefix read is the innermost, hence the reverse order. In "maybe 50 maybe 20 jump
    // 3" the jump is first wrapped in the 20 step and that in the 50 step, so the returned step
    // holds 50.
    for (auto it = percents.rbegin(); it != percents.rend(); ++it) {
        Step prefix;
        prefix.kind = StepKind::maybe;
        prefix.percent = *it;
        // The finished part is moved into the new level and the level is then moved back into
        // `step`, so each prefix adds one allocation and the chain below it is not copied.
        prefix.inner = box_step(std::move(step));
        step = std::move(prefix);
    }
    return Expected<Step>::success(std::move(step));
}
