/*
 * Writes a Step and its inner chain on one line through PrintTo, which GoogleTest finds by
 * argument-dependent lookup when it has to show a Step in a failed comparison.
 */
#pragma once
// Readable test failures for Step values: the kind's keyword and every field
// the kind uses, then the inner chain.
#include <ostream>
#include <string>

#include "script/step.h"

inline void PrintTo(const Step& step, std::ostream* os) {
    int depth = 0;
    for (const Step* s = &step; s != nullptr; s = s->inner.get(), ++depth) {
        // Depths 0 to 8 are printed, nine steps in all, before the dots; a chain of 100000 steps
        // would otherwise flood the failure message.
        if (depth > 8) {
            *os << " ...";
            break;
        }
        *os << (depth ? " -> " : "") << keyword_of(s->kind) << "{spot=" << s->spot
            << " hops=" << s->hops << " on=" << s->on << " flag=" << word_of(s->flag)
            << " ticks=" << s->ticks << " right=" << s->right << " arm=" << word_of(s->arm)
            << " leg=" << (s->leg ? word_of(*s->leg) : "-") << " prop=" << (s->prop ? *s->prop : "-")
            << " arm_b=" << word_of(s->arm_b) << " period=" << s->period
            << " duration=" << s->duration << " sound=" << (s->sound ? word_of(*s->sound) : "-")
            << " picture=" << s->picture << " event=" << word_of(s->event)
            << " place=" << word_of(s->place) << " weather=" << word_of(s->weather)
            << " percent=" << s->percent << "}";
    }
}
