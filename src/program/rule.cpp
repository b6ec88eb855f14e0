/*
 * Builds rule bodies and gives rules, constraints and weak constraints their ground tests and
 * printed forms. Adding a literal keeps the boundary mark current, while a direct edit of the
 * literal vector needs recomputeMark afterwards. The three statement types share the body helpers,
 * and the stream operators forward to their print members.
 */
#include "program/rule.hpp"

#include <algorithm>
#include <ostream>

namespace qor {

BODY::BODY(std::span<const LITERAL> literals) {
    literals_.reserve(literals.size());
    for (const LITERAL& literal : literals)
        add(literal);
}

void BODY::add(const LITERAL& literal) {
    add(LITERAL(literal));
}

void BODY::add(LITERAL&& literal) {
    if (literal.negative) {
        literals_.push_back(std::move(literal));
        return;
    }
    // Inserting at the mark shifts the negatives back by one and keeps arrival order in both
    // groups: adding a, not b, c gives a, c, not b with the mark at 2.
    literals_.insert(literals_.begin() + static_cast<std::ptrdiff_t>(firstNegative_),
                     std::move(literal));
    ++firstNegative_;
}

bool BODY::contains(const LITERAL& literal) const {
    return std::find(literals_.begin(), literals_.end(), literal) != literals_.end();
}

void BODY::recomputeMark() {
    firstNegative_ = 0;
    // Counts leading positives and reorders nothing, so a positive placed after a negative stays
    // outside the mark.
    while (firstNegative_ < literals_.size() && !literals_[firstNegative_].negative) {
        ++firstNegative_;
    }
}

void print(std::ostream& out, const BODY& body) {
    bool first = true;
    for (const LITERAL& literal : body) {
        if (!first) out << ", ";
        first = false;
        literal.print(out);
    }
}

namespace {

bool isGround(const BODY& body) {
    // An empty body counts as ground, because all_of is true for an empty range.
    return std::all_of(body.begin(), body.end(),
                       [](const LITERAL& literal) { return literal.atom.isGround(); });
}

} // namespace

bool RULE::isGround() const {
    for (const ATOM& atom : head_) {
        if (!atom.isGround()) return false;
    }
    // The qualified name is needed because the member isGround hides the namespace function.
    return !body_ || qor::isGround(*body_);
}

void RULE::print(std::ostream& out) const {
    for (size_t i = 0; i < head_.size(); ++i) {
        if (i > 0) out << " v ";
        head_[i].print(out);
    }
    if (body_) {
        out << " :- ";
        qor::print(out, *body_);
    }
    out << '.';
}

bool CONSTRAINT::isGround() const {
    return qor::isGround(body);
}

void CONSTRAINT::print(std::ostream& out) const {
    out << ":- ";
    qor::print(out, body);
    out << '.';
}

bool WEAKCONSTRAINT::isGround() const {
    return !weight.isVariable() && !level.isVariable() && qor::isGround(body);
}

void WEAKCONSTRAINT::print(std::ostream& out) const {
    out << ":~ ";
    qor::print(out, body);
    out << ". [";
    // Weights are held in thousandths; the text shows whole units.
    if (weight.isInteger()) {
        // Integer division truncates toward zero, so 2500 prints as 2 and -500 as 0.
        out << weight.integerValue() / 1000;
    } else {
        qor::print(out, weight);
    }
    out << ':';
    qor::print(out, level);
    out << ']';
}

std::ostream& operator<<(std::ostream& out, const RULE& rule) {
    rule.print(out);
    return out;
}

std::ostream& operator<<(std::ostream& out, const CONSTRAINT& constraint) {
    constraint.print(out);
    return out;
}

std::ostream& operator<<(std::ostream& out, const WEAKCONSTRAINT& weak) {
    weak.print(out);
    return out;
}

} // namespace qor
