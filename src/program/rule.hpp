// BODY (a literal list, positive literals first), RULE, CONSTRAINT and
// WEAKCONSTRAINT, and their canonical texts. All of them own their atoms.
#pragma once

#include "program/atom.hpp"

#include <iosfwd>
#include <optional>
#include <span>
#include <vector>

namespace qor {

// Invariant: literals_[0, firstNegative_) are positive, the rest negative;
// within each group literals keep the order in which they were added.
class BODY {
  public:
    BODY() = default;
    explicit BODY(std::span<const LITERAL> literals); // adds them in order

    void add(const LITERAL& literal);
    void add(LITERAL&& literal);
    bool contains(const LITERAL& literal) const;

    size_t size() const { return literals_.size(); }
    bool empty() const { return literals_.empty(); }
    const std::vector<LITERAL>& literals() const { return literals_; }
    std::vector<LITERAL>& literals() { return literals_; } // callers keep the invariant
    std::span<const LITERAL> positive() const { return {literals_.data(), firstNegative_}; }
    std::span<const LITERAL> negative() const {
        return {literals_.data() + firstNegative_, literals_.size() - firstNegative_};
    }
    size_t firstNegative() const { return firstNegative_; }
    // Recomputes the mark after the literal vector was changed directly.
    void recomputeMark();

    auto begin() const { return literals_.begin(); }
    auto end() const { return literals_.end(); }

  private:
    std::vector<LITERAL> literals_;
    size_t firstNegative_ = 0;
};

// The literals separated by ", ".
void print(std::ostream& out, const BODY& body);

class RULE {
  public:
    RULE() = default;
    RULE(std::vector<ATOM> head, std::optional<BODY> body)
        : head_(std::move(head)), body_(std::move(body)) {}

    const std::vector<ATOM>& head() const { return head_; }
    std::vector<ATOM>& head() { return head_; }
    bool hasBody() const { return body_.has_value(); }
    const BODY* body() const { return body_ ? &*body_ : nullptr; }
    BODY* body() { return body_ ? &*body_ : nullptr; }
    bool isFact() const { return head_.size() == 1 && !body_; }
    bool isGround() const;

    // "h1 v h2 :- l1, l2." (no " :- " part without body).
    void print(std::ostream& out) const;

  private:
    std::vector<ATOM> head_;
    std::optional<BODY> body_; // empty for a rule without body; present but empty for "p :- ."
};

struct CONSTRAINT {
    BODY body;
    bool generated = false; // added by the system (strong-negation exclusion)

    bool isGround() const;
    // ":- l1, l2."
    void print(std::ostream& out) const;
};

struct WEAKCONSTRAINT {
    BODY body;
    bool generated = false;
    TERM weight; // variable, or integer in thousandths
    TERM level;  // variable, or positive integer

    bool isGround() const;
    // ":~ l1, l2. [w:l]" with the weight in whole units (thousandths dropped).
    void print(std::ostream& out) const;
};

std::ostream& operator<<(std::ostream& out, const RULE& rule);
std::ostream& operator<<(std::ostream& out, const CONSTRAINT& constraint);
std::ostream& operator<<(std::ostream& out, const WEAKCONSTRAINT& weak);

} // namespace qor
