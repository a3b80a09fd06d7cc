#include "script/step.h"

#include <utility>

namespace {

// Everything of one level but the inner step.
void copy_payload(Step& to, const Step& from) {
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
    return x == nullptr && y == nullptr;
}

Step clone_step(const Step& step) { return Step(step); }

std::unique_ptr<Step> box_step(Step step) { return std::make_unique<Step>(std::move(step)); }

std::string_view keyword_of(StepKind kind) {
    (void)kind;
    return {};
}

Expected<uint32_t> parse_seconds(std::string_view word) {
    return Expected<uint32_t>::failure("'" + std::string(word) + "' is not a number of seconds");
}

Expected<Step> parse_step(std::span<const std::string_view> words) {
    return Expected<Step>::failure("unknown command '" + std::string(words[0]) + "'");
}
