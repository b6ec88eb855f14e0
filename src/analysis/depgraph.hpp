// DEPGRAPH: the dependency graph of a program, its strongly connected
// components in processing order (a component after every component it uses),
// each component's rules split into exit and recursive rules, the constraints
// attached to components, and the cyclic / head-cycle-free classification.
// Built either over non-ground rules (nodes are predicate indices) or over
// ground rules (nodes are ground-atom ids). The graph refers to the rule and
// constraint containers it was built from by position; they must outlive it
// and stay unchanged. Read-only after construction.
#pragma once

#include "grounding/ground_program.hpp"
#include "program/rule.hpp"

#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

namespace qor {

// Construction flags (a bit set). The callers use 65537 (instantiation order),
// 1 (non-ground head-cycle test), 17 and 65537 (non-ground listings), 16 and 0
// (ground graphs).
enum DepgraphFlags : unsigned {
    // Self-recursion compares predicates, not atoms, and the listing shows
    // component members as predicate names.
    DEPGRAPH_PREDICATES = 1,
    // Negative and disjunctive edges also join components.
    DEPGRAPH_NEGATION_DISJUNCTION = 16,
    // Reorder components so that one used under "not" comes first where the
    // negative dependencies allow it (Tamsel's ordering).
    DEPGRAPH_TAMSEL = 65536,
};

class DEPGRAPH {
  public:
    // Non-ground graph over the program store's rules and constraints. Pass no
    // constraints for the instantiation order.
    DEPGRAPH(std::span<const RULE> rules, std::span<const CONSTRAINT> constraints, unsigned flags);
    // Ground graph over ground rules (atoms of the frozen or growing ATOM_TABLE).
    DEPGRAPH(std::span<const GROUND_RULE> rules, std::span<const GROUND_CONSTRAINT> constraints,
             unsigned flags);
    // Ground graph over a selection of ground rules; rule indices returned by
    // the queries below are positions in `rules`.
    DEPGRAPH(std::vector<const GROUND_RULE*> rules, std::span<const GROUND_CONSTRAINT> constraints,
             unsigned flags);

    DEPGRAPH(const DEPGRAPH&) = delete;
    DEPGRAPH& operator=(const DEPGRAPH&) = delete;

    unsigned flags() const { return flags_; }
    bool isGround() const { return ground_; }

    // Size of the node-id space: the predicate table, or the atom table.
    uint32_t nodeCount() const { return nodeCount_; }
    // Whether the id occurs in some rule (head or body).
    bool occurs(uint32_t node) const { return node < nodeCount_ && component_[node] >= 0; }
    // Component number of a node id, -1 for ids that occur in no rule.
    int32_t componentOf(uint32_t node) const { return node < nodeCount_ ? component_[node] : -1; }

    // Components are numbered 0, 1, ... in processing order: every component
    // only uses components with smaller numbers.
    uint32_t componentCount() const { return static_cast<uint32_t>(memberStart_.size() - 1); }
    // Node ids of component c in increasing order.
    std::span<const uint32_t> members(uint32_t c) const {
        return {members_.data() + memberStart_[c], memberStart_[c + 1] - memberStart_[c]};
    }

    // Rules with a head atom in component c (indices into the rule container),
    // in container order within each part. A rule with head atoms in several
    // components is listed in each of them.
    std::span<const uint32_t> rules(uint32_t c) const {
        return {ruleIds_.data() + ruleStart_[c], ruleStart_[c + 1] - ruleStart_[c]};
    }
    // Rules without a positive, non-aggregate body literal in c.
    std::span<const uint32_t> exitRules(uint32_t c) const {
        return {ruleIds_.data() + ruleStart_[c], ruleMark_[c] - ruleStart_[c]};
    }
    // Rules with a positive, non-aggregate body literal in c.
    std::span<const uint32_t> recursiveRules(uint32_t c) const {
        return {ruleIds_.data() + ruleMark_[c], ruleStart_[c + 1] - ruleMark_[c]};
    }
    // Constraints attached to component c (indices into the constraint container).
    std::span<const uint32_t> constraints(uint32_t c) const {
        return {constraintIds_.data() + constraintStart_[c],
                constraintStart_[c + 1] - constraintStart_[c]};
    }

    // The rule or constraint behind an index of the lists above; the first
    // two for a non-ground graph, the last two for a ground one.
    const RULE& rule(uint32_t index) const { return rules_[index]; }
    const CONSTRAINT& constraint(uint32_t index) const { return constraints_[index]; }
    const GROUND_RULE& groundRule(uint32_t index) const { return *groundRules_[index]; }
    const GROUND_CONSTRAINT& groundConstraint(uint32_t index) const {
        return groundConstraints_[index];
    }

    // Per-component flags and properties.
    bool unstratified(uint32_t c) const { return flagsOf_[c] & UNSTRATIFIED; }
    bool disjunctive(uint32_t c) const { return flagsOf_[c] & DISJUNCTIVE; }
    bool selfRecursive(uint32_t c) const { return flagsOf_[c] & SELF_RECURSIVE; }
    bool cyclic(uint32_t c) const { return selfRecursive(c) || members(c).size() >= 2; }
    bool hcf(uint32_t c) const { return !(cyclic(c) && disjunctive(c)); }
    bool stronglyHcf(uint32_t c) const {
        return !selfRecursive(c) && (members(c).size() < 2 || !disjunctive(c));
    }

    // Whole-program properties.
    bool isCyclic() const { return isCyclic_; }           // some component is cyclic
    bool isHCF() const { return isHCF_; }                 // every component is hcf
    bool isStronglyHCF() const { return isStronglyHCF_; } // every component is strongly hcf
    bool isStratified() const { return isStratified_; }   // no component is unstratified
    bool isDisjunctive() const { return isDisjunctive_; } // some component is disjunctive

    // The listing: header, properties (graphs without negation and
    // disjunction edges only), node list, adjacency matrix, components.
    void print(std::ostream& out) const;

  private:
    enum ComponentFlag : uint8_t { UNSTRATIFIED = 1, DISJUNCTIVE = 2, SELF_RECURSIVE = 4 };
    struct Builder;

    void printNode(std::ostream& out, uint32_t node) const;
    void printMember(std::ostream& out, uint32_t node) const;

    unsigned flags_;
    bool ground_;
    uint32_t nodeCount_ = 0;

    std::span<const RULE> rules_;
    std::span<const CONSTRAINT> constraints_;
    std::vector<const GROUND_RULE*> groundRules_;
    std::span<const GROUND_CONSTRAINT> groundConstraints_;

    // Non-ground graph: the first atom met for each predicate (null when the
    // predicate occurs in no rule). Ground nodes are their own representatives.
    std::vector<const ATOM*> representative_;
    // Adjacency in insertion order (an edge inserted twice is listed twice):
    // successors of node v are successors_[successorStart_[v], successorStart_[v + 1]).
    std::vector<uint32_t> successorStart_;
    std::vector<uint32_t> successors_;

    std::vector<int32_t> component_; // per node id, -1 when the id occurs in no rule
    std::vector<uint32_t> memberStart_;
    std::vector<uint32_t> members_;
    std::vector<uint32_t> ruleStart_; // per component, exit rules then recursive rules
    std::vector<uint32_t> ruleMark_;  // per component, first recursive rule
    std::vector<uint32_t> ruleIds_;
    std::vector<uint32_t> constraintStart_;
    std::vector<uint32_t> constraintIds_;
    std::vector<uint8_t> flagsOf_; // ComponentFlag bits per component

    bool isCyclic_ = false;
    bool isHCF_ = true;
    bool isStronglyHCF_ = true;
    bool isStratified_ = true;
    bool isDisjunctive_ = false;
};

// The --depgraph output over the program store and the ground program: the
// Tamsel note, then the non-ground graphs with flags 17 and 65537 and the
// ground graphs with flags 16 and 0, each under its heading.
void printDependencyGraphs(std::ostream& out);

} // namespace qor
