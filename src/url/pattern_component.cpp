#include "url/pattern_component.h"

#include <functional>

namespace pennon::url {

// Builds the automaton for the regular expression that "generate a regular expression and name
// list" writes for a part list, from the last part to the first: each piece is built in front of
// the state that follows it.
class PatternComponent::Builder {
  public:
    Builder(std::vector<State>& states, PatternOptions options)
        : states_(states), options_(options) {}

    using Piece = std::function<int(int next)>;

    int text(std::string_view value, int next) {
        for (std::size_t i = value.size(); i-- > 0;) {
            std::bitset<256> byte;
            byte.set(static_cast<unsigned char>(value[i]));
            next = add({State::Kind::Bytes, byte, next});
        }
        return next;
    }
    // The segment wildcard "[^<delimiter>]+?" and the full wildcard ".*". A value is a whole
    // code point sequence, so matching UTF-8 bytes one by one accepts the same values: the
    // delimiter is ASCII and never part of another code point. "." leaves out the line
    // terminators; canonical component values percent-encode them all, CR and LF included.
    int wildcard(PartType type, int next) {
        std::bitset<256> bytes;
        bytes.set();
        if (type == PartType::SegmentWildcard) {
            for (char c : options_.delimiter) bytes.reset(static_cast<unsigned char>(c));
            return plus([&](int after) { return add({State::Kind::Bytes, bytes, after}); }, next);
        }
        bytes.reset('\n');
        bytes.reset('\r');
        return star([&](int after) { return add({State::Kind::Bytes, bytes, after}); }, next);
    }
    int optional(const Piece& body, int next) { return split(body(next), next); }
    int star(const Piece& body, int next) {
        int loop = split(-1, next);
        states_[static_cast<std::size_t>(loop)].out = body(loop);
        return loop;
    }
    int plus(const Piece& body, int next) { return body(star(body, next)); }
    int with_modifier(PartModifier modifier, const Piece& body, int next) {
        switch (modifier) {
            case PartModifier::None:
                return body(next);
            case PartModifier::Optional:
                return optional(body, next);
            case PartModifier::ZeroOrMore:
                return star(body, next);
            case PartModifier::OneOrMore:
                return plus(body, next);
        }
        return body(next);
    }

    int part(const Part& part, int next) {
        auto text_of = [this](const std::string& value) {
            return [this, &value](int after) { return text(value, after); };
        };
        // Fixed text: "value", or "(?:value)" followed by the modifier.
        if (part.type == PartType::FixedText)
            return with_modifier(part.modifier, text_of(part.value), next);
        Piece wildcard_piece = [this, &part](int after) { return wildcard(part.type, after); };
        // No prefix and no suffix: "(R)" with the modifier, or "((?:R)*)" / "((?:R)+)".
        if (part.prefix.empty() && part.suffix.empty()) {
            return with_modifier(part.modifier, wildcard_piece, next);
        }
        // "(?:P(R)S)" with "" or "?".
        if (part.modifier == PartModifier::None || part.modifier == PartModifier::Optional) {
            Piece group = [&](int after) {
                return text(part.prefix, wildcard_piece(text(part.suffix, after)));
            };
            return with_modifier(part.modifier, group, next);
        }
        // "(?:P((?:R)(?:SP(?:R))*)S)" followed by "?" for zero-or-more.
        Piece repeated = [&](int after) {
            return text(part.suffix, text(part.prefix, wildcard_piece(after)));
        };
        Piece group = [&](int after) {
            int tail = star(repeated, text(part.suffix, after));
            return text(part.prefix, wildcard_piece(tail));
        };
        return with_modifier(
            part.modifier == PartModifier::ZeroOrMore ? PartModifier::Optional : PartModifier::None,
            group, next);
    }

  private:
    int add(State state) {
        states_.push_back(std::move(state));
        return static_cast<int>(states_.size() - 1);
    }
    int split(int out, int out1) { return add({State::Kind::Split, {}, out, out1}); }

    std::vector<State>& states_;
    PatternOptions options_;
};

// Compile a component, given a string input, an encoding callback and options.
Result<PatternComponent> PatternComponent::compile(std::string_view input, EncodingCallback encode,
                                                   PatternOptions options) {
    // "1. Let part list be the result of running parse a pattern string given input, options,
    // and encoding callback."
    Result<std::vector<Part>> parts = parse_pattern_string(input, options, encode);
    if (!parts) return parts.error();
    for (const Part& part : *parts) {
        if (part.type == PartType::Regexp) {
            return fail("regular expression groups are not supported: (" + part.value + ")");
        }
    }
    // "2. Let (regular expression string, name list) be the result of running generate a
    // regular expression and name list given part list and options." Here: the automaton that
    // the expression "^" + parts + "$" describes.
    PatternComponent component;
    Builder builder(component.states_, options);
    int next = static_cast<int>(component.states_.size());
    component.states_.push_back({State::Kind::Match, {}, -1, -1});
    for (std::size_t i = parts->size(); i-- > 0;) next = builder.part((*parts)[i], next);
    component.start_ = next;
    // "5. Let pattern string be the result of running generate a pattern string given part
    // list and options."
    component.pattern_string_ = generate_pattern_string(*parts, options);
    return component;
}

bool PatternComponent::matches(std::string_view value) const {
    std::vector<int> current, next, stack;
    std::vector<std::size_t> seen(states_.size(), 0);
    std::size_t generation = 0;
    // Adds `state` and every state reachable from it without reading a byte.
    auto add_closure = [&](int first, std::vector<int>& set) {
        stack.push_back(first);
        while (!stack.empty()) {
            int index = stack.back();
            stack.pop_back();
            auto position = static_cast<std::size_t>(index);
            if (seen[position] == generation) continue;
            seen[position] = generation;
            const State& state = states_[position];
            if (state.kind == State::Kind::Split) {
                stack.push_back(state.out1);
                stack.push_back(state.out);
            } else {
                set.push_back(index);
            }
        }
    };
    ++generation;
    add_closure(start_, current);
    for (char c : value) {
        ++generation;
        next.clear();
        for (int index : current) {
            const State& state = states_[static_cast<std::size_t>(index)];
            if (state.kind == State::Kind::Bytes &&
                state.bytes.test(static_cast<unsigned char>(c))) {
                add_closure(state.out, next);
            }
        }
        current.swap(next);
        if (current.empty()) return false;
    }
    for (int index : current) {
        if (states_[static_cast<std::size_t>(index)].kind == State::Kind::Match) return true;
    }
    return false;
}

}  // namespace pennon::url
